// Lossless rotation of the shown JPEG file, in place (Ctrl+I, Ctrl+K, Ctrl+L).
//
// The MP index (CIPA DC-007) lies in an APP2 segment of the first picture:
//
//   FF E2 len "MPF\0" | byte order, 42, IFD offset | IFD: 0xB001 count, 0xB002 entries | ...
//                     ^ H, the MP header: every offset below counts from here
//
// Each 16-byte entry holds attributes, the picture's size and its offset from
// H (0 for the first picture), then two dependent-picture numbers.
#include "app/JpegRotate.h"

#include <cstring>
#include <optional>
#include <vector>

#include "app/DUtil.h"
#include "app/Main.h"
#include "app/TiffTagList.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/fileinplace.h"
#include "platform/classes/streams.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/fileapi.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"

namespace {

constexpr uint8_t kMarkerSOS = 0xDA, kMarkerEOI = 0xD9, kMarkerAPP2 = 0xE2;
constexpr size_t kMpEntrySize = 16;

uint32_t Get16(const std::string& b, size_t at, bool be) {
  const auto* p = reinterpret_cast<const uint8_t*>(b.data()) + at;
  return be ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
}

uint32_t Get32(const std::string& b, size_t at, bool be) {
  return be ? Get16(b, at, true) << 16 | Get16(b, at + 2, true) : Get16(b, at + 2, false) << 16 | Get16(b, at, false);
}

void Put32(std::string& b, size_t at, uint32_t v, bool be) {
  for (int i = 0; i < 4; ++i) b[at + size_t(be ? 3 - i : i)] = char(v >> (8 * i));
}

// Where the MP entries of a file lie.
struct TMpTable {
  size_t Header;   // H
  size_t Entries;  // the first entry
  uint32_t Count;
  bool BigEndian;
  uint32_t Size(const std::string& b, uint32_t i) const { return Get32(b, Entries + i * kMpEntrySize + 4, BigEndian); }
  uint32_t Offset(const std::string& b, uint32_t i) const {
    return Get32(b, Entries + i * kMpEntrySize + 8, BigEndian);
  }
  void Set(std::string& b, uint32_t i, uint32_t size, uint32_t offset) const {
    Put32(b, Entries + i * kMpEntrySize + 4, size, BigEndian);
    Put32(b, Entries + i * kMpEntrySize + 8, offset, BigEndian);
  }
};

// The questions before a turn that costs something: what its edges lose
// (one edge or both, with what goes at each), or its coding anew.
constexpr TViewerText kTurnDropsEdge{
    "IDS_TurnDropsEdge",
    "\"%s\" can only be turned without loss if the partial blocks at its edge are cut off: %s would be lost. Turn it "
    "anyway?"};
constexpr TViewerText kTurnDropsBoth{
    "IDS_TurnDropsBoth",
    "\"%s\" can only be turned without loss if the partial blocks at its edges are cut off: %s and %s would be lost. "
    "Turn it anyway?"};
constexpr TViewerText kTurnBottomRow{"IDS_TurnBottomRow", "the bottom pixel row"};
constexpr TViewerText kTurnBottomRows{"IDS_TurnBottomRows", "the bottom %d pixel rows"};
constexpr TViewerText kTurnRightColumn{"IDS_TurnRightColumn", "the rightmost pixel column"};
constexpr TViewerText kTurnRightColumns{"IDS_TurnRightColumns", "the right %d pixel columns"};
constexpr TViewerText kTurnRecodes{
    "IDS_TurnRecodes",
    "\"%s\" is too small to be turned without loss: turning it codes its picture anew, which costs a little of its "
    "quality (nothing is cut off). Turn it anyway?"};
constexpr TViewerText kTurnDropsFurther{
    "IDS_TurnDropsFurther",
    "\"%s\" holds further pictures that can only be turned without loss if the partial blocks at their edges are "
    "cut off. Turn it anyway?"};

[[noreturn]] void RaiseMpIndex(const std::string& why) {
  throw EMPOFormatException("The MP index cannot be kept: " + why + ".");
}

// The MP table of the picture at the start of b, from its header segments;
// nothing when it has no MPF segment (a plain JPEG, or one whose segments
// the codec will refuse by itself). An MPF segment that does not hold a
// whole table raises: its further pictures could not be kept.
std::optional<TMpTable> FindMpTable(const std::string& b) {
  if (b.size() < 4 || uint8_t(b[0]) != 0xFF || uint8_t(b[1]) != 0xD8) return std::nullopt;
  size_t pos = 2;
  while (pos + 4 <= b.size()) {
    if (uint8_t(b[pos]) != 0xFF) return std::nullopt;
    const uint8_t marker = uint8_t(b[pos + 1]);
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == kMarkerSOS || marker == kMarkerEOI) return std::nullopt;
    const size_t length = Get16(b, pos + 2, true);
    const size_t end = pos + 2 + length;
    if (length < 2 || end > b.size()) return std::nullopt;
    if (marker == kMarkerAPP2 && length >= 2 + 4 && std::memcmp(b.data() + pos + 4, "MPF", 4) == 0) {
      const size_t h = pos + 8;
      // Every read below stays inside the segment.
      auto inside = [&](size_t at, size_t n) { return at <= end && n <= end - at; };
      if (!inside(h, 8)) RaiseMpIndex("its header is cut short");
      const bool be = b.compare(h, 4, "MM\0*", 4) == 0;
      if (!be && b.compare(h, 4, "II*\0", 4) != 0) RaiseMpIndex("its byte order is unknown");
      const size_t ifd = h + Get32(b, h + 4, be);
      if (ifd < h || !inside(ifd, 2)) RaiseMpIndex("its index lies outside its segment");
      const size_t tags = Get16(b, ifd, be);
      if (!inside(ifd + 2, tags * 12)) RaiseMpIndex("its index lies outside its segment");
      std::optional<uint32_t> count, entries;
      for (size_t t = 0; t < tags; ++t) {
        const size_t e = ifd + 2 + t * 12;
        if (Get16(b, e, be) == 0xB001) count = Get32(b, e + 8, be);
        if (Get16(b, e, be) == 0xB002) entries = Get32(b, e + 8, be);
      }
      if (!count || !entries || *count == 0) RaiseMpIndex("it lists no pictures");
      const size_t table = h + *entries;
      if (table < h || !inside(table, size_t(*count) * kMpEntrySize)) RaiseMpIndex("its entries lie outside its segment");
      return TMpTable{h, table, *count, be};
    }
    pos = end;
  }
  return std::nullopt;
}

// A further picture that an entry places in this file (offset 0 places none).
struct TPlaced {
  uint32_t Index;
  size_t Start, Size;
};

std::vector<TPlaced> FurtherPictures(const std::string& b, const TMpTable& table) {
  std::vector<TPlaced> out;
  for (uint32_t i = 1; i < table.Count; ++i) {
    const uint32_t offset = table.Offset(b, i), size = table.Size(b, i);
    if (offset == 0) continue;
    const size_t start = table.Header + offset;
    if (start > b.size() || size > b.size() - start)
      RaiseMpIndex(Format("picture %d lies outside the file", int32_t(i) + 1));
    out.push_back({i, start, size});
  }
  return out;
}

// Whether a picture has no whole block unit to move along an axis the turn
// mirrors (narrower or lower than 16 or 8 pixels): a lossless turn could
// only leave that axis unturned, so it is coded anew, whole.
bool NeedsRecoding(const std::string& b, size_t offset, size_t size, TIEJpegTransform code) {
  TIEMemStream source(b.data() + offset, int64_t(size));
  TJpegTransformSizes sizes;
  return JpegTransformSizes(source, code, false, TRect{}, sizes) && sizes.Recode;
}

// The turn of size bytes from offset of b, with its EXIF block brought up
// to date; the codec's message on failure.
std::string TransformPicture(const std::string& b, size_t offset, size_t size, TIEJpegTransform code) {
  TIEMemStream source(b.data() + offset, int64_t(size));
  TMemoryStream dest;
  std::string failure;
  const bool turned = NeedsRecoding(b, offset, size, code)
                          ? JpegRecodedTransform(source, dest, code, jcCopyAll, true, &failure)
                          : JpegLosslessTransform(source, dest, code, false, jcCopyAll, TRect{}, true, &failure);
  if (!turned) throw EIEJpegException(failure);
  return std::string(static_cast<const char*>(dest.Memory()), size_t(dest.Size()));
}

// What the turn costs one picture: rows cut off at its bottom, columns at
// its right, or its coding anew.
void PictureLoss(const std::string& b, size_t offset, size_t size, TIEJpegTransform code, int32_t& rows,
                 int32_t& columns, bool& recoded) {
  TIEMemStream source(b.data() + offset, int64_t(size));
  TJpegTransformSizes sizes;
  if (!JpegTransformSizes(source, code, false, TRect{}, sizes)) return;
  recoded = sizes.Recode;
  if (recoded) return;
  const bool transposes = code == jtRotate90 || code == jtRotate270;
  rows = sizes.Height - (transposes ? sizes.NewWidth : sizes.NewHeight);
  columns = sizes.Width - (transposes ? sizes.NewHeight : sizes.NewWidth);
}

TIEJpegTransform TransformOfAngle(const std::string& fileName, int32_t angle) {
  switch (angle) {
    case -1: return GetExifAutoRotation(fileName);
    case 90: case -270: return jtRotate90;
    case 180: case -180: return jtRotate180;
    case 270: case -90: return jtRotate270;
    default: throw EInvalidArgument("JPG Image can only be rotated 90°, 180°, or 270°");
  }
}

// Why a turn was refused, after the file's name: a sentence each, then
// what became of the file.
constexpr TPlatformText kNotTurned{"\"%s\" was not turned: %s", "„%s“ wurde nicht gedreht: %s"};
constexpr TPlatformText kLeftAsItWas{"It is left as it was.", "Sie bleibt, wie sie war."};
constexpr TPlatformText kFileGone{"it no longer exists.", "Die Datei existiert nicht mehr."};
constexpr TPlatformText kVolumeReadOnly{"the file system it lies on is read-only.",
                                        "Das Dateisystem, auf dem sie liegt, ist schreibgeschützt."};
// The Windows read-only attribute has no equal here: a file that nobody may
// write, or this process may not, counts as one, and so does its folder, so
// that a privileged process does not change what the user protected.
constexpr TPlatformText kFileReadOnly{"the file is read-only.", "Die Datei ist schreibgeschützt."};
constexpr TPlatformText kFolderReadOnly{
    "its folder is read-only, so the turned file cannot take its place.",
    "Ihr Ordner ist schreibgeschützt, die gedrehte Datei kann nicht an ihre Stelle treten."};
// The codec's or the MP index's own words follow on a line of their own.
constexpr TPlatformText kDamaged{"the file is damaged, and parts of its picture cannot be read.",
                                 "Die Datei ist beschädigt, Teile des Bildes können nicht gelesen werden."};

// Why the turned file could not take the file's place, in the words of
// the replacement, and what became of the file.
constexpr TPlatformText kNotReplaced{"\"%s\" was not turned. %s %s", "„%s“ wurde nicht gedreht. %s %s"};
constexpr TPlatformText kLeftByTheOther{"It is left as the other program left it.",
                                        "Sie bleibt, wie das andere Programm sie hinterlassen hat."};
// The user's turns, in every window of the viewer, wait for one another
// (another user's never hold one up); one that waited a second gives up.
constexpr TPlatformText kHeldUp{
    "another turn in this window or in another Duplexion window was not done after a second.",
    "Eine andere Drehung in diesem oder einem anderen Duplexion-Fenster war nach einer Sekunde nicht fertig."};
constexpr TPlatformText kNotReopened{"it could not be opened again to put the turned file in its place.",
                                     "Sie konnte nicht erneut geöffnet werden, um die gedrehte Datei an ihre Stelle "
                                     "zu setzen."};

// The picture as it was, kept beside another program's file under its name.
constexpr TPlatformText kBeforeTurning{"%s (before turning)%s", "%s (vor dem Drehen)%s"};
constexpr TPlatformText kBeforeTurningNumbered{"%s (before turning) %d%s", "%s (vor dem Drehen) %d%s"};

std::string NotTurned(const std::string& fileName, const TPlatformText& why, bool left = true) {
  return Format(PlatformText(kNotTurned), ReadableFileName(fileName),
                PlatformText(why) + (left ? " " + PlatformText(kLeftAsItWas) : std::string()));
}

constexpr TPlatformText kChangedSinceShown{
    "\"%s\" was not turned: another program changed it since it was shown. It is shown as it is now.",
    "„%s“ wurde nicht gedreht: Ein anderes Programm hat die Datei geändert, seit sie angezeigt wurde. Sie wird jetzt "
    "so angezeigt, wie sie ist."};
constexpr TPlatformText kNotShown{"\"%s\" was not turned: its picture could not be shown.",
                                  "„%s“ wurde nicht gedreht: Das Bild darin konnte nicht angezeigt werden."};

void CheckWritable(const std::string& fileName) {
  const auto refuse = [&](const TPlatformText& why, bool left = true) {
    throw EFOpenError(NotTurned(fileName, why, left));
  };
  const int32_t attr = FileGetAttr(fileName);
  if (attr == -1) refuse(kFileGone, false);
  // Before the file's own flag, which such a file system sets on every file.
  if (VolumeIsReadOnly(fileName)) refuse(kVolumeReadOnly);
  if (attr & faReadOnly) refuse(kFileReadOnly);
  const int32_t folder = FileGetAttr(ExtractFileDir(FileResolveLinks(fileName)));
  if (folder != -1 && (folder & faReadOnly)) refuse(kFolderReadOnly);
}

}  // namespace

TTurnLoss JpegTurnLoss(const std::string& original, TIEJpegTransform code) {
  TTurnLoss loss;
  PictureLoss(original, 0, original.size(), code, loss.Rows, loss.Columns, loss.Recoded);
  if (const std::optional<TMpTable> table = FindMpTable(original)) {
    for (const TPlaced& p : FurtherPictures(original, *table)) {
      int32_t rows = 0, columns = 0;
      bool recoded = false;
      PictureLoss(original, p.Start, p.Size, code, rows, columns, recoded);
      loss.Further = loss.Further || rows > 0 || columns > 0 || recoded;
    }
  }
  return loss;
}

std::string RotatedJpegFile(const std::string& original, TIEJpegTransform code) {
  const std::optional<TMpTable> table = FindMpTable(original);
  std::string first = TransformPicture(original, 0, original.size(), code);
  if (!table) return first;

  // A picture an entry does not place in this file (offset 0) is left as listed.
  std::vector<std::optional<std::string>> further(table->Count);
  for (const TPlaced& p : FurtherPictures(original, *table))
    further[p.Index] = TransformPicture(original, p.Start, p.Size, code);

  // The segment was copied with the first picture, at a new place.
  const std::optional<TMpTable> moved = FindMpTable(first);
  if (!moved || moved->Count != table->Count) RaiseMpIndex("the turned picture lost it");
  std::string out = first;
  auto to32 = [](size_t v) {
    if (v > UINT32_MAX) RaiseMpIndex("the turned file is too large for it");
    return uint32_t(v);
  };
  for (uint32_t i = 1; i < table->Count; ++i) {
    if (!further[i]) continue;
    moved->Set(out, i, to32(further[i]->size()), to32(out.size() - moved->Header));
    out += *further[i];
  }
  moved->Set(out, 0, to32(first.size()), moved->Offset(out, 0));
  return out;
}

TIEJpegTransform GetExifAutoRotation(const std::string& fileName) {
  TVovidErIO io(nullptr);
  io.ParamsFromFile(fileName);
  const TIOParamsVals& params = io.Params();
  if (!params.HasExif) return jtNone;
  switch (params.ExifOrientation()) {
    case 6: return jtRotate90;
    case 8: return jtRotate270;
    default: return jtNone;
  }
}

std::string KeptBeforeTurningName(const std::string& name, int32_t number) {
  const std::string ext = ExtractFileExt(name), stem = name.substr(0, name.size() - ext.size());
  return number <= 1 ? Format(PlatformText(kBeforeTurning), stem, ext)
                     : Format(PlatformText(kBeforeTurningNumbered), stem, number, ext);
}

bool IsJpegFileName(const std::string& fileName) {
  const std::string ext = ExtractFileExt(fileName);
  return AnsiSameText(ext, ".jpg") || AnsiSameText(ext, ".jpeg");
}

bool RotateJpegFileLossless(const std::string& fileName, int32_t angle, const TConfirmTurnLoss& confirm,
                            const TFileVersion* shown) {
  if (!IsJpegFileName(fileName)) return false;
  // A turn killed between its two renames left the name free, the picture
  // hidden beside it: it is put back before the name is opened.
  ClearReplaceLeftovers(KeptBeforeTurningName, ExtractFilePath(ExpandFileName(fileName)));
  std::string original;
  // The file as it is read: a save of another program's, or another turn,
  // after this moment is not written over. It is the one shown, and stays
  // so while it is read, or nothing of it is asked or turned.
  TFileVersion read;
  {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    const auto version = [&] {
      TFileVersion v;
      if (!FileHandleVersion(file.Handle(), v))
        throw EFOpenError(
            Format(PlatformText(platformtext::SFOpenError), ExpandFileName(fileName), SysErrorMessage(errno)));
      return v;
    };
    read = version();
    if (shown && !(read == *shown))
      throw ENotAsShown(Format(PlatformText(kChangedSinceShown), ReadableFileName(fileName)));
    original.resize(size_t(file.Size()));
    file.ReadBuffer(original.data(), int64_t(original.size()));
    if (shown && !(version() == read))
      throw ENotAsShown(Format(PlatformText(kChangedSinceShown), ReadableFileName(fileName)));
  }
  const TIEJpegTransform code = TransformOfAngle(fileName, angle);
  if (code == jtNone) return false;
  CheckWritable(fileName);
  // Asked once the turn is known to succeed: a damaged file is reported, not
  // offered.
  std::string rotated;
  try {
    rotated = RotatedJpegFile(original, code);
  } catch (const EIEJpegException& e) {
    throw EIEJpegException(NotTurned(fileName, kDamaged) + "\n\n" + AsSentence(e.Message()));
  } catch (const EMPOFormatException& e) {
    throw EMPOFormatException(NotTurned(fileName, kDamaged) + "\n\n" + AsSentence(e.Message()));
  }
  if (confirm) {
    const TTurnLoss loss = JpegTurnLoss(original, code);
    if (loss.Any() && !confirm(loss)) return false;
  }
  try {
    ReplaceFileContents(fileName, rotated.data(), rotated.size(), &read, &original, KeptBeforeTurningName);
  } catch (const EFileNotReplaced& e) {
    if (e.HeldUp()) throw EWriteError(NotTurned(fileName, kHeldUp));
    throw EWriteError(Format(PlatformText(kNotReplaced), ReadableFileName(fileName), AsSentence(e.Reason()),
                             PlatformText(e.ByAnotherProgram() ? kLeftByTheOther : kLeftAsItWas)));
  } catch (const EFOpenError& e) {
    throw EFOpenError(NotTurned(fileName, kNotReopened) + "\n\n" + AsSentence(e.Message()));
  }
  return true;
}

void TViewerMain::RotateCurrentJpeg(int32_t angle) {
  if (!IsJpegFileName(currentFileName_)) return;
  const TCursor saved = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  TScopeExit restoreCursor([saved] { Screen->SetCursor(saved); });
  const std::string fileName = currentFileName_;
  // What the user was shown; nothing when its load failed.
  const std::optional<TFileVersion> shown = shownVersion_;
  TFileTimeStamps stamps;
  const bool stamped = FileGetTimeStamps(fileName, stamps);
  // The file they belong to: the one shown, or the turned one once it took
  // its place. A file another program put there or changed keeps its own.
  TFileVersion ours;
  const bool known = shown && FileGetVersion(fileName, ours) && ours == *shown;
  // The turned file comes with them already; they are set back once more on
  // every way out, and only after the reload, whose reading takes a new
  // access time. Times that may not be set (a file of another owner) leave
  // the file as sound as it is, only newer. Setting them moves the change
  // time on: the file shown is still the one shown.
  TScopeExit keepTimes([&] {
    TFileVersion now;
    if (!stamped || !known || !FileGetVersion(fileName, now) || !(now == ours)) return;
    if (FileSetTimeStamps(fileName, stamps) && shownVersion_ == now && !FileGetVersion(fileName, *shownVersion_))
      shownVersion_.reset();
  });
  // The question names what goes, as the picture is shown now; it is asked
  // with the cursor of before.
  const TConfirmTurnLoss confirm = [&](const TTurnLoss& loss) {
    const std::string name = ReadableFileName(fileName);
    // What goes at an edge, counted: one row, or n rows.
    const auto edge = [&](int32_t n, const TViewerText& one, const TViewerText& more) {
      return n == 1 ? ViewerText(one) : Format(ViewerText(more), n);
    };
    const std::string rows = edge(loss.Rows, kTurnBottomRow, kTurnBottomRows),
                      columns = edge(loss.Columns, kTurnRightColumn, kTurnRightColumns);
    std::string question;
    if (loss.Recoded)
      question = Format(ViewerText(kTurnRecodes), name);
    else if (loss.Rows > 0 && loss.Columns > 0)
      question = Format(ViewerText(kTurnDropsBoth), name, rows, columns);
    else if (loss.Rows > 0 || loss.Columns > 0)
      question = Format(ViewerText(kTurnDropsEdge), name, loss.Rows > 0 ? rows : columns);
    else
      question = Format(ViewerText(kTurnDropsFurther), name);
    Screen->SetCursor(saved);
    const bool yes = MessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
    Screen->SetCursor(crHourGlass);
    return yes;
  };
  bool turned = false;
  try {
    if (!shown) throw ENotAsShown(Format(PlatformText(kNotShown), ReadableFileName(fileName)));
    turned = RotateJpegFileLossless(fileName, angle, confirm, &*shown);
  } catch (...) {
    // The window shows what the file holds now before the user reads why
    // nothing was turned. Should that load fail, status panel 1 says so.
    // Whatever failed on the way, a file that went says so.
    const bool gone = !FileExists(fileName) && !FileIsDevice(fileName);
    try {
      ReloadFolder();
    } catch (...) {
    }
    if (gone) throw EFOpenError(NotTurned(fileName, kFileGone, false));
    throw;
  }
  if (!turned) return;
  if (!FileGetVersion(fileName, ours)) ours = {};
  ReloadFolder();
}
