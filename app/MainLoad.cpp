// The main window's loading: a stereo pair from an MPO file into the view's
// layers, any other picture into layer 0, and the texts that go with them
// (status panels, info memo, caption).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/DImports.h"
#include "app/DUtil.h"
#include "app/EarlyOpen.h"
#include "app/JpegRotate.h"
#include "app/MPOFileFormat.h"
#include "app/Main.h"
#include "app/YKDirectories.h"
#include "app/uConfig.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/freedmemory.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/shell.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "ui/bars/statusbar/dxStatusBar.h"

namespace {

constexpr TViewerText kEmptyFile{"IDS_EmptyFile", "\"%s\" is empty: it holds no picture."};
constexpr TViewerText kMoreInfoLine{"IDS_MoreInfoLine", "\u2026 and one more line"};
constexpr TViewerText kMoreInfoLines{"IDS_MoreInfoLines", "\u2026 and %d more lines"};

// A picture whose decoder gave up for a reason of unknown kind: the layer
// holds nothing worth showing, so the load fails like any other.
constexpr TViewerText kUnreadable{"IDS_Unreadable", "The picture in \"%s\" could not be read."};
// A refused picture says why: a good file of a kind the viewer does not read
// is no broken one. The reader's own reason follows as a detail line.
constexpr TViewerText kUnreadableDamaged{"IDS_UnreadableDamaged",
                                         "The picture in \"%s\" could not be read: the file is damaged."};
constexpr TViewerText kUnreadableBigTIFF{
    "IDS_UnreadableBigTIFF",
    "The picture in \"%s\" could not be read: it is a BigTIFF file, which the viewer does not read."};
constexpr TViewerText kUnreadablePlanesInTiles{"IDS_UnreadablePlanesInTiles",
                                               "The picture in \"%s\" could not be read: it is a TIFF page of separate "
                                               "planes in tiles, which the viewer does not read."};
constexpr TViewerText kUnreadablePlanesInJpeg{"IDS_UnreadablePlanesInJpeg",
                                              "The picture in \"%s\" could not be read: it is a TIFF page of separate "
                                              "planes in JPEG-compressed strips, which the viewer does not read."};
// The second %s names the scheme (LZMA, WebP, ...) or gives its number.
constexpr TViewerText kUnreadableCompression{
    "IDS_UnreadableCompression",
    "The picture in \"%s\" could not be read: its compression (%s) is one the viewer does not read."};
// The second %s is the samples' bits.
constexpr TViewerText kUnreadableSampleDepth{
    "IDS_UnreadableSampleDepth",
    "The picture in \"%s\" could not be read: its samples have %s bits, more than the viewer reads."};
constexpr TViewerText kUnreadableSampleLayout{"IDS_UnreadableSampleLayout",
                                              "The picture in \"%s\" could not be read: its samples are laid out in a "
                                              "way the viewer does not read."};
constexpr TViewerText kUnreadableFloatSamples{"IDS_UnreadableFloatSamples",
                                              "The picture in \"%s\" could not be read: its samples are "
                                              "floating-point numbers, which the viewer does not read."};
constexpr TViewerText kUnreadableComplexSamples{"IDS_UnreadableComplexSamples",
                                                "The picture in \"%s\" could not be read: its samples are complex "
                                                "numbers, which the viewer does not read."};
// Valid data, but more decoding work than the bytes they take (many scans of
// a large picture): refused so that a small file cannot hold the viewer up.
constexpr TViewerText kUnreadableWork{"IDS_UnreadableWork",
                                      "The picture in \"%s\" could not be read: its scans ask for more decoding "
                                      "work than its size warrants."};
// Valid data whose blocks name the same bytes over and over: each reading
// costs work that the file's size does not pay for.
constexpr TViewerText kUnreadableRereads{"IDS_UnreadableRereads",
                                         "The picture in \"%s\" could not be read: its parts read the same data "
                                         "again more often than its size warrants."};
constexpr TViewerText kReadDetail{"IDS_ReadDetail", "Details: %s"};
// The file ends before a picture that its index names does: copied or
// downloaded only in part.
constexpr TViewerText kCutShort{"IDS_CutShort", "The picture in \"%s\" could not be read: the file ends too soon."};
constexpr TViewerText kTooLarge{"IDS_TooLarge", "The picture in \"%s\" is too large to be shown."};
constexpr TViewerText kCannotOpen{"IDS_CannotOpen", "\"%s\" cannot be opened."};

// A file that another program removed or renamed after the folder was
// read: the folder is read again and the picture that takes its place shows.
constexpr TPlatformText kVanished{
    "\"%s\" is no longer there: another program removed or renamed it.",
    "„%s“ ist nicht mehr vorhanden: Ein anderes Programm hat die Datei entfernt oder umbenannt."};
constexpr TPlatformText kShowsAfter{"\"%s\", the picture after it, is shown instead.",
                                    "Stattdessen wird „%s“ angezeigt, das Bild danach."};
constexpr TPlatformText kShowsBefore{"\"%s\", the picture before it, is shown instead.",
                                     "Stattdessen wird „%s“ angezeigt, das Bild davor."};
constexpr TPlatformText kNoneLeft{"The folder holds no pictures any more.", "Der Ordner enthält keine Bilder mehr."};
// The decoder went past data it could not read (the file ends early, or
// holds broken data): the picture shows, grey or smeared where that was.
constexpr TPlatformText kDamaged{"The file is damaged: parts of the picture could not be read.",
                                 "Die Datei ist beschädigt: Teile des Bildes konnten nicht gelesen werden."};
// How often the folder is read again for files that went meanwhile, before
// the last one's failure is reported as it is.
constexpr int32_t kVanishedRescans = 8;

// A load failure already told in the user's words, naming the file.
DX_EXCEPTION(ELoadFailed, EReadError);
// A buffer that a load into platform bitmaps could not have: past the most a
// platform bitmap may take, or past the memory to be had in one block. The
// library's own buffers may still hold the picture (in blocks of rows, or in
// a temporary file); its text is the refusal should they not.
DX_EXCEPTION(EPlatformBitmapShort, ELoadFailed);

// Far beyond any real camera's parallax; a tag of absurd size must not push
// the pair off its own width.
int32_t ParallaxShift(int32_t width, double parallax) {
  const double e = std::nearbyint(double(width) * (parallax / 100));
  return int32_t(std::clamp(e, -double(width), double(width)));
}

// The parallax of the pair; a tag of the wrong type reads as no parallax,
// which shows the pair unshifted instead of refusing it.
double ReadParallax(const TMPOInfo& info) {
  try {
    return info.GetParallax();
  } catch (const EMPOFormatException&) {
    return 0;
  }
}

void ApplyDecodeSize(TIOParamsVals& params, bool fastMode) {
  SetDecodeSize(params, fastMode, Screen->Width(), Screen->Height());
}

// The edge strips of a pair, added before the pictures were known, leave
// the view (the last first) and the list.
void RemoveStrips(TVovidErView* view, std::vector<int32_t>& strips) {
  while (!strips.empty()) {
    view->RemoveLayer(strips.back());
    strips.pop_back();
  }
}

// The info lines are for display only: a file whose metadata cannot be read
// is still shown, with the reason as the memo's only line.
void DisplayOnly(TMemo* memo, const std::function<void()>& fill) {
  try {
    fill();
  } catch (const std::exception& e) {
    memo->Lines()->Clear();
    memo->Lines()->Add(AsSentence(e.what()));
  }
}

// A refused picture's message: the first line in the user's words, naming
// the file and the kind of failure; then, after a blank line, the reader's
// own technical reason, where it gave one.
std::string RefusalText(const TViewerTextProc& text, const std::string& fileName, const TIEFailure& failure,
                        const std::string& why) {
  const std::string name = ReadableFileName(fileName);
  std::string first;
  switch (failure.Kind) {
    case iefBigTIFF: first = Format(text(kUnreadableBigTIFF), name); break;
    case iefPlanesInTiles: first = Format(text(kUnreadablePlanesInTiles), name); break;
    case iefPlanesInJpeg: first = Format(text(kUnreadablePlanesInJpeg), name); break;
    case iefCompression: first = Format(text(kUnreadableCompression), name, failure.Subject); break;
    case iefSampleDepth: first = Format(text(kUnreadableSampleDepth), name, failure.Subject); break;
    case iefSampleLayout: first = Format(text(kUnreadableSampleLayout), name); break;
    case iefFloatSamples: first = Format(text(kUnreadableFloatSamples), name); break;
    case iefComplexSamples: first = Format(text(kUnreadableComplexSamples), name); break;
    case iefWork: first = Format(text(kUnreadableWork), name); break;
    case iefRereads: first = Format(text(kUnreadableRereads), name); break;
    case iefTooLarge: first = Format(text(kTooLarge), name); break;
    case iefDamaged: first = Format(text(kUnreadableDamaged), name); break;
  }
  return why.empty() ? first : first + "\n\n" + Format(text(kReadDetail), AsSentence(why));
}

// A component's refusal, from what its reader recorded.
std::string RefusalText(const TViewerTextProc& text, const std::string& fileName, const TVovidErIO& io) {
  return RefusalText(text, fileName, io.AbortFailure(), io.AbortMessage());
}

// A component's refusal raised: a picture too large for the platform
// bitmaps it went into (every reader says so of a buffer it could not have)
// is one for the library's own buffers to try.
[[noreturn]] void Refuse(const TViewerTextProc& text, const std::string& fileName, TVovidErIO& io,
                         bool platformBitmaps) {
  if (platformBitmaps && io.AbortFailure().Kind == iefTooLarge)
    throw EPlatformBitmapShort(RefusalText(text, fileName, io));
  throw ELoadFailed(RefusalText(text, fileName, io));
}

// The view keeps its layers in platform bitmaps (legacy mode) or in the
// library's own buffers. Either way the picture shown goes first, with its
// memory: emptied before the layers go, it is not cleared at full size.
void EmptyView(TVovidErView* view) {
  view->SetCurrentLayer(0);
  view->MakeEmpty();
  view->RemoveAllLayers();
}

void UseLibraryBuffers(TVovidErView* view, bool use) {
  if (view->LegacyBitmap() != use) return;
  EmptyView(view);
  view->SetLegacyBitmap(!use);
  // The threads that decoded and drew so large a picture leave their freed
  // buffers in the allocator's keeping (hundreds of MB); the memory goes
  // back with the picture.
  if (!use) ReleaseFreedMemory();
}

// The status bar has room for the message's first line only.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string FileCaption(const std::string& fileName, int32_t index, int32_t count) {
  return Format("Duplexion - %s (%d/%d)", ReadableFileName(fileName), index + 1, count);
}

}  // namespace

void TViewerMain::SetStatusText(int32_t panel, const std::string& text) {
  dxStatusBar1->Panels()->GetItem(panel)->SetText(text);
}

void TViewerMain::ClearPicture() {
  TVovidErView* const view = VovidErView1;
  view->SetCurrentLayer(0);
  view->MakeEmpty();
  view->RemoveAllLayers();
  Memo1->Lines()->Clear();
  SetStatusText(0, "");
  SetStatusText(1, "");
}

void TViewerMain::ShowNothing() {
  currentFileName_.clear();
  shownVersion_.reset();
  VovidErView1->LockPaint();
  ClearPicture();
  VovidErView1->UnlockPaint();
  SetCaption("Duplexion");
}

std::string TViewerMain::LoadFailureText(const std::string& fileName) {
  const std::string name = ReadableFileName(fileName);
  try {
    throw;
  } catch (const ELoadFailed& e) {
    return e.Message();
  } catch (const EFOpenError&) {
    // The platform's words end in the system's reason, which speaks English.
    return Format(ViewerText(FileExists(fileName) ? kCannotOpen : kFileNotFound), name);
  } catch (const EOutOfMemory&) {
    return Format(ViewerText(kTooLarge), name);
  } catch (const std::bad_alloc&) {
    return Format(ViewerText(kTooLarge), name);
  } catch (const EReadError&) {
    // A read past the end of the file: a stream's "read error".
    return Format(ViewerText(kCutShort), name);
  } catch (const std::exception& e) {
    // A decoder's or the index's technical reason: data it could not take.
    return RefusalText(ViewerTexts(), fileName, {}, e.what());
  } catch (...) {
    return Format(ViewerText(kUnreadable), name);
  }
}

void TViewerMain::ReportError(const std::string& text) {
  Application->MessageBox(text, Application->Title(), win::MB_OK | win::MB_ICONERROR);
}

void TViewerMain::ShowCurrentImage(TStep step) { ShowAfterGone(step, {}, currentFileName_); }

void TViewerMain::StandInPlaceOf(const std::string& gone, TStep step) {
  // Where the file stood in the folder read again: the entries before it, in
  // the folder's order. Files added or removed elsewhere meanwhile do not
  // move the step.
  int32_t after = 0;
  while (after < FolderCount() && CompareStrLogical(folderList_->GetItem(after)->FileName, gone) < 0) ++after;
  // On: the entry after it, else the last. Back: the entry before it, else the first.
  currentIndex_ = step == stepBack ? std::max(after - 1, 0) : std::max(std::min(after, FolderCount() - 1), 0);
  if (FolderCount() == 0) ShowNothing();
}

void TViewerMain::ShowAfterGone(TStep step, std::string gone, std::string shown) {
  const auto tellGone = [&] {
    if (gone.empty()) return;
    if (FolderCount() == 0) {
      // The picture on screen went with the others: it is the one the user
      // knows, rather than the one the step was going to.
      const bool shownWent = !shown.empty() && ExtractFilePath(shown) == ExtractFilePath(gone) && !FileExists(shown);
      ReportError(Format(PlatformText(kVanished), ReadableFileName(shownWent ? shown : gone)) + " " +
                  PlatformText(kNoneLeft));
      return;
    }
    const std::string now = folderList_->GetItem(currentIndex_)->FileName;
    // In the folder's order, which the step followed.
    const bool before = CompareStrLogical(now, gone) < 0;
    ReportError(Format(PlatformText(kVanished), ReadableFileName(gone)) + " " +
                Format(PlatformText(before ? kShowsBefore : kShowsAfter), ReadableFileName(ExtractFileName(now))));
  };
  for (int32_t rescans = 0;; ++rescans) {
    if (!folderList_ || currentIndex_ < 0 || currentIndex_ >= folderList_->Count()) return tellGone();
    const std::string fileName = folderList_->GetItem(currentIndex_)->FileName;
    try {
      LoadImage(fileName);
    } catch (const ELoadFailed&) {
      // Any other failure is the file's own, and says so.
      if (rescans == kVanishedRescans || FileExists(fileName) || FileIsDevice(fileName)) {
        tellGone();
        throw;
      }
      if (gone.empty()) gone = fileName;
      ScanFolder(ExtractFilePath(fileName));
      StandInPlaceOf(fileName, step);
      continue;
    }
    return tellGone();
  }
}

void TViewerMain::UpdateEXIFInfo(const TMPOInfo& info) {
  // A dump that raises leaves the memo cleared.
  TStrings* lines = Memo1->Lines();
  lines->BeginUpdate();
  try {
    if (const int32_t leftOut = MergeMakerNoteLines(info, lines))
      lines->Add(leftOut == 1 ? ViewerText(kMoreInfoLine) : Format(ViewerText(kMoreInfoLines), leftOut));
  } catch (...) {
    lines->EndUpdate();
    throw;
  }
  lines->EndUpdate();
}

void TViewerMain::LoadImage(const std::string& fileName) {
  SpeedMeasureStart();
  userZoom_ = false;
  SetStatusText(0, "");
  SetStatusText(1, "");
  currentFileName_ = fileName;
  shownVersion_.reset();
  if (!fullScreen_) Screen->SetCursor(crHourGlass);
  TVovidErView* const view = VovidErView1;
  const int32_t count = folderList_ ? folderList_->Count() : 0;
  view->LockPaint();
  TFileVersion version;
  bool versioned = false;
  try {
    // Opened once first: a missing file fails here with the platform's
    // reason, and a decoder would take an empty one for a damaged picture.
    // Its version is taken before anything of it is read: whatever another
    // program does from here on, the picture is no longer taken for the file.
    {
      TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
      versioned = FileHandleVersion(file.Handle(), version);
      if (file.Size() == 0) throw ELoadFailed(Format(ViewerText(kEmptyFile), ReadableFileName(fileName)));
    }
    const bool pair = AnsiSameText(ExtractFileExt(fileName), ".mpo");
    // A picture kept in the library's buffers goes, and with it that road:
    // the next one takes the platform's again.
    UseLibraryBuffers(view, false);
    // What a platform bitmap could not hold, the library's buffers may: a
    // picture is never called too large before they were tried.
    bool again = false;
    try {
      LoadPicture(fileName, pair, true);
    } catch (const EPlatformBitmapShort&) {
      again = true;
    } catch (const EOutOfMemory&) {
      again = true;
    } catch (const std::bad_alloc&) {
      again = true;
    }
    if (again) {
      // As when it goes: what the decode's threads freed is not kept beside it.
      const TScopeExit release([] { ReleaseFreedMemory(); });
      UseLibraryBuffers(view, true);
      Memo1->Lines()->Clear();
      LoadPicture(fileName, pair, false);
    }
  } catch (...) {
    DropEarlyOpen();
    // The failed file stays the current one, as the caption says: what
    // Delete or a turn acts on is what the window names, and stepping on
    // goes past it. Nothing of it, or of the file before, stays in view.
    const std::string why = LoadFailureText(fileName);
    ClearPicture();
    SetStatusText(1, FirstLine(why));
    SetCaption(FileCaption(fileName, currentIndex_, count));
    view->UnlockPaint();
    Screen->SetCursor(crDefault);
    throw ELoadFailed(why);
  }
  if (versioned) shownVersion_ = version;
  view->FitToClient();
  view->UnlockPaint();
  Screen->SetCursor(crDefault);
  if (IsDebuggerPresent()) SpeedMeasureStop("LoadImage");
  SetCaption(FileCaption(fileName, currentIndex_, count));
}

void TViewerMain::LoadPicture(const std::string& fileName, bool pair, bool platformBitmaps) {
  TVovidErView* const view = VovidErView1;
  if (pair) {
    // Layer 0 gets the left picture whole. Emptied now, the previous
    // picture is neither cleared at full size as the other layers go nor
    // copied at that size into the right layer, only to be decoded over.
    view->SetCurrentLayer(0);
    view->MakeEmpty();
  }
  view->RemoveAllLayers();
  view->GetIO()->Params().ResetInfo();
  const bool fastMode = GetConfig()->FastMode();
  ApplyDecodeSize(view->GetIO()->Params(), fastMode);
  if (pair) {
    LoadStereoPair(fileName, fastMode, platformBitmaps);
  } else {
    DropEarlyOpen();
    LoadSingleImage(fileName, platformBitmaps);
  }
}

void TViewerMain::LoadStereoPair(const std::string& fileName, bool fastMode, bool platformBitmaps) {
  TVovidErView* const view = VovidErView1;
  // The pictures of the command line's file, decoded while the program
  // started, when they are what this load would decode. The black edge
  // strips are made while they decode, at the size the left picture's rows
  // have; they are taken below when that is still the size they need. The
  // info lines and the caption need only the file's index: they are set then
  // too, the caption as a failed load leaves it as well.
  TIEBitmap readyStrips[2];
  bool stripReady[2] = {false, false};
  bool infoShown = false;
  const auto whileDecoding = [&](int32_t width, int32_t height, const TMPOInfo& index) {
    DisplayOnly(Memo1, [&] { UpdateEXIFInfo(index); });
    infoShown = true;
    SetCaption(FileCaption(fileName, currentIndex_, folderList_ ? folderList_->Count() : 0));
    const double parallax = ReadParallax(index);
    const int32_t e = parallax != 0 ? ParallaxShift(width, parallax) : 0;
    if (e == 0) return;
    for (size_t i = 0; i < 2; ++i) {
      readyStrips[i].SetLocation(ieTBitmap);
      if (!readyStrips[i].AllocateForOverwrite(std::abs(e), height, ie24RGB)) return;
      readyStrips[i].Fill(0);
      stripReady[i] = true;
    }
  };
  const std::unique_ptr<TEarlyPair> early =
      TakeEarlyOpen(fileName, fastMode, Screen->Width(), Screen->Height(), whileDecoding);
  // The worker decodes into a bitmap of its own, handed to layer 0 once it
  // has ended, so that nothing the view does races it. Declared before the
  // component, whose end waits for the worker. A buffer like layer 0's,
  // whose pixels then pass over to layer 0 without a copy.
  TIEBitmap left;
  if (platformBitmaps) left.SetLocation(ieTBitmap);
  std::unique_ptr<TVovidErIO> io1, io2;
  if (!early) {
    io1 = TVovidErIO::CreateFromBitmap(&left);
    io2 = TVovidErIO::CreateFromBitmap(nullptr);
    ApplyDecodeSize(io1->Params(), fastMode);
    ApplyDecodeSize(io2->Params(), fastMode);
    if (GetDriveTypeOfPath(fileName) == DRIVE_FIXED) io1->SetAsyncMode(true);
  }
  // The left picture's parameters: its size, EXIF and ISO.
  TVovidErIO* const leftIO = early ? early->leftIO.get() : io1.get();

  const TViewerTextProc textOf = ViewerTexts();
  // Waits for the left picture, raises what ended it badly, and hands it to layer 0.
  auto finishLeft = [&] {
    if (early) {
      view->GetLayer(0)->Bitmap->TakeImageFrom(early->left);
      return;
    }
    while (!io1->WaitThreadsFor(10)) {
    }
    if (std::exception_ptr error = io1->TakeWorkerError()) std::rethrow_exception(error);
    if (io1->Aborting()) Refuse(textOf, fileName, *io1, platformBitmaps);
    if (platformBitmaps)
      view->GetLayer(0)->Bitmap->TakeImageFrom(left);
    else
      left.MoveContentTo(*view->GetLayer(0)->Bitmap);
  };
  // A failure anywhere below leaves the view to LoadImage, which empties it;
  // the component's end waits for the worker first.
  std::unique_ptr<TFileStream> file;
  TMPOInfo parsed;
  if (!early) {
    io1->LoadFromFileJpeg(fileName);
    file = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyNone);
    parsed.LoadFromStream(*file);
  }
  const TMPOInfo& info = early ? early->info : parsed;
  const auto showInfo = [&] {
    if (!early || !infoShown) DisplayOnly(Memo1, [&] { UpdateEXIFInfo(info); });
  };
  if (!info.HasStereoPair()) {
    // A phone's gain map, a thumbnail or no second picture at all: the
    // first picture is all there is to see, shown as a single picture.
    finishLeft();
    // The bitmap changed under the view: it learns the picture's size here,
    // as a pair's view mode makes it, so that the fit is the picture's.
    view->Update();
    showInfo();
    SetStatusText(0, Format("%d × %d Pixel", leftIO->Params().FullWidth, leftIO->Params().FullHeight));
    if (leftIO->Params().JpegDamageWarningCount > 0) SetStatusText(1, PlatformText(kDamaged));
    return;
  }
  const int32_t rightIndex = view->AddLayer();
  const int64_t offset = info.GetImageOffset(1), size = info.GetImageSize(1);
  // The edge strips are added now, while the layer they copy is the right
  // one of 1 x 1 pixels, instead of after the decode, when a new layer
  // would be made and cleared at the picture's size only to be cut down
  // to a strip. Their size is known once the left picture is.
  const double parallax = ReadParallax(info);
  std::vector<int32_t> strips;
  if (parallax != 0)
    for (int32_t i = 0; i < 2; ++i) strips.push_back(view->AddLayer());
  if (early) {
    view->GetLayer(rightIndex)->Bitmap->TakeImageFrom(early->right);
  } else {
    TClippedStream window(*file, offset, size);
    // A picture cut short fails here with the stream's own error, rather
    // than decoding into a grey tail.
    if (size > 0) {
      window.Seek(size - 1, soBeginning);
      uint8_t last;
      window.ReadBuffer(&last, 1);
    }
    window.Seek(0, soBeginning);
    io2->SetAttachedBitmap(view->GetLayer(rightIndex)->Bitmap);
    io2->LoadFromStreamJpeg(window);
    if (io2->Aborting()) Refuse(textOf, fileName, *io2, platformBitmaps);
  }
  finishLeft();

  TIOParamsVals& leftParams = leftIO->Params();
  const int32_t iso = leftParams.GetExifISOSpeedRatings(0);
  std::string pairText =
      parallax != 0 ? Format("x = %s - ISO %d", FloatToStrTrimmed(8, 8, true, parallax), iso) : Format("ISO %d", iso);
  // An early decode that was not whole is never taken: its pictures have no warnings.
  if (leftParams.JpegDamageWarningCount > 0 || (io2 && io2->Params().JpegDamageWarningCount > 0))
    pairText += " - " + PlatformText(kDamaged);
  SetStatusText(1, pairText);

  TIELayer* const leftLayer = view->GetLayer(0);
  const int32_t width = leftLayer->Bitmap->GetWidth(), height = leftLayer->Bitmap->GetHeight();
  const int32_t e = parallax != 0 ? ParallaxShift(width, parallax) : 0;
  if (e != 0) {
    view->GetLayer(1)->PosX = e / 2;
    leftLayer->PosX = (-e) / 2;
    const int32_t halfShift = std::abs(e / 2);
    const int32_t stripX[2] = {-halfShift, width - halfShift + (e % 2 != 0 ? 1 : 0)};
    for (size_t i = 0; i < 2; ++i) {
      TIELayer* strip = view->GetLayer(strips[i]);
      TIEBitmap& ready = readyStrips[i];
      if (stripReady[i] && ready.GetWidth() == std::abs(e) && ready.GetHeight() == height) {
        strip->Bitmap->TakeImageFrom(ready);
      } else {
        strip->Bitmap->AllocateForOverwrite(std::abs(e), height, ie24RGB);
        strip->Bitmap->Fill(0);
      }
      strip->PosX = stripX[i];
    }
  } else {
    // A parallax too small to shift a picture this narrow by a pixel.
    RemoveStrips(view, strips);
  }

  showInfo();
  SetStatusText(0, Format("%d × %d Pixel", leftParams.Width - std::abs(e), leftParams.Height));
  ApplyViewMode();
}

void TViewerMain::LoadSingleImage(const std::string& fileName, bool platformBitmaps) {
  Memo1->Lines()->Clear();
  if (IsJpegFileName(fileName)) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    DisplayOnly(Memo1, [&] {
      TMPOInfo info;
      info.LoadFromStream(file);
      UpdateEXIFInfo(info);
    });
  }
  TVovidErIO* io = VovidErView1->GetIO();
  io->LoadFromFile(fileName);
  if (io->Aborting()) Refuse(ViewerTexts(), fileName, *io, platformBitmaps);
  const TIOParamsVals& params = io->Params();
  if (params.FileType == ioJPEG)
    SetStatusText(0, Format("%d × %d Pixel", params.FullWidth, params.FullHeight));
  else
    SetStatusText(0, Format("%d × %d Pixel", params.Width, params.Height));
  // The count stays from an earlier JPEG when this file is of another kind.
  if (params.FileType == ioJPEG && params.JpegDamageWarningCount > 0) SetStatusText(1, PlatformText(kDamaged));
}
