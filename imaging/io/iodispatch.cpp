// Choosing the operation for a file or stream: by extension, by file-type id or
// by content; formats added by the program go through their registry entry.
#include <filesystem>
#include <string>
#include <string_view>

#include "imaging/core/iestreams.h"
#include "imaging/core/ietext.h"
#include "imaging/io/ieformatrow.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"

namespace {

std::string HasNo(const TIEFileFormatInfo& entry, const char* what) {
  return "the format " + entry.FormatName + " has no " + what;
}

// Why a name with that extension finds no format.
std::string NoFormatFor(const std::string& ext) {
  return ext.empty() ? std::string("the file name has no extension to tell its format by")
                     : "no format is known by the extension " + ext;
}

// Keeps the dot and only the last extension: "A.TAR.GZ" gives ".gz", and a name without one gives
// an empty string. Only A to Z are lowered, so the locale plays no part.
std::string LowerExtension(const std::string& fileName) {
  std::string ext = std::filesystem::path(fileName).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

// Ids the component dispatches by itself (the format rows whose file load
// LoadFromFile reaches); any other built-in id goes through its registry
// entry like a program's format.
bool IsDispatchedById(int32_t id) {
  const TIEFormatRow* row = IEFindFormatRow(id);
  return row && row->LoadFile && row->FileByExtension;
}

// The rows' operations: true when the id has one of its own that this entry
// reaches (format: the by-id entries LoadFromFileFormat and
// LoadFromStreamFormat, which reach the raw-pixel loader and, for streams,
// the WBMP loader; the metafiles load from a stream only by its content).
bool LoadFileById(TVovidErIO& io, int32_t id, const std::string& f, bool format) {
  // False means that nothing was started and the caller may try another way. True means only that
  // the row's loader ran, not that it succeeded.
  const TIEFormatRow* row = IEFindFormatRow(id);
  if (!row || !row->LoadFile || (!format && !row->FileByExtension)) return false;
  row->LoadFile(io, f);
  return true;
}

bool LoadStreamById(TVovidErIO& io, int32_t id, TStream& s, bool format) {
  const TIEFormatRow* row = IEFindFormatRow(id);
  if (!row || !row->LoadStream || !(format ? row->StreamByFormat : row->StreamByContent)) return false;
  row->LoadStream(io, s);
  return true;
}

}  // namespace

// The checks run in a fixed order: address, ".avi", explicit type, other media extensions,
// registry. So a name ending in ".avi" goes to the AVI branch whatever fileType says, and a
// fileType below 1 leaves the choice to the extension.
void TVovidErIO::LoadFromFile(const std::string& fileName, int32_t fileType) {
  if (!target_) return;
  if (fileName.empty()) {
    FailUnbuiltFormat("no file name was given");
    return;
  }
  const int32_t urlType = IEGetURLType(fileName);
  if (urlType >= 1 && urlType <= 3) {
    LoadFromURL(fileName);
    return;
  }
  const std::string ext = LowerExtension(fileName);
  if (ext == ".avi") {
    // The whole branch runs on one worker: the file must stay open until its frame is taken.
    if (Defer(iotkFileNameInt, [this, fileName, fileType] { LoadFromFile(fileName, fileType); })) return;
    OpenAVIFile(fileName);
    // The abort flag is how a failed open shows here.
    if (aborting_.load()) {
      // A file that does not open still ends with its one finish.
      DoFinishWork();
      return;
    }
    LoadFromAVI(params_->ImageIndex());
    CloseAVIFile();
    params_->FileName = fileName;
    params_->FileType = ioAVI;
    return;
  }
  if (fileType >= 1) {
    LoadFromFileFormat(fileName, fileType);
    return;
  }
  // The registry is asked first, so a format registered for ".wmv", ".mpg" or ".mpeg" takes the
  // file before the media branch does.
  TIEFileFormatInfo* entry = IEFileFormatFindByExt(ext);
  if (!entry && (ext == ".wmv" || ext == ".mpg" || ext == ".mpeg")) {
    // As for ".avi", the graph lives on one worker from opening to closing.
    if (Defer(iotkFileNameInt, [this, fileName, fileType] { LoadFromFile(fileName, fileType); })) return;
    OpenMediaFile(fileName);
    if (!aborting_.load()) {
      LoadFromMediaFile(params_->ImageIndex());
      CloseMediaFile();
      params_->FileName = fileName;
      // Reached only when the file opened: ".wmv" gives ioWMV, while ".mpg" and ".mpeg" both give
      // ioMPEG.
      params_->FileType = ext == ".wmv" ? ioWMV : ioMPEG;
    }
    // A media load, failed or not, ends with its one finish like every other load.
    DoFinishWork();
    return;
  }
  if (!entry) {
    FailUnbuiltFormat(NoFormatFor(ext));
    return;
  }
  // The id comes from the entry found by extension, since fileType is below 1 here and names no
  // format.
  const int32_t id = entry->FileType;
  if (entry->IsBuiltIn && LoadFileById(*this, id, fileName, false)) return;
  const bool own = entry->IsBuiltIn && IsDispatchedById(id);
  const TIEReadStreamProc reader = ReaderOrFail(*entry, id, own);
  if (!reader) return;
  // Deferred only once a reader is known. The deferred call starts this method over from the top,
  // with its own copy of the file name.
  if (Defer(iotkFileNameInt, [this, fileName, fileType] { LoadFromFile(fileName, fileType); })) return;
  LoadThroughReader(fileName, id, reader, !own);
}

void TVovidErIO::LoadFromFileFormat(const std::string& fileName, int32_t fileType) {
  TIEFileFormatInfo* entry = IEFileFormatFindById(fileType);
  if (!entry) return;
  const TIEFormatRow* row = IEFindFormatRow(fileType);
  const bool own = entry->IsBuiltIn && row && row->LoadFile;
  // A built-in format without a file loader of its own goes back to the choice by extension, and
  // the given id is dropped. The -1 keeps the two methods from calling each other endlessly,
  // because LoadFromFile comes here only for a type of 1 or more.
  if (entry->IsBuiltIn && !own) {
    LoadFromFile(fileName, -1);
    return;
  }
  if (own && LoadFileById(*this, fileType, fileName, true)) return;
  const TIEReadStreamProc reader = ReaderOrFail(*entry, fileType, own);
  if (!reader) return;
  if (Defer(iotkFileNameFormat, [this, fileName, fileType] { LoadFromFileFormat(fileName, fileType); })) return;
  // With absorbErrors false, an exception from the reader still ends the load with its finish but
  // then goes on to the caller.
  LoadThroughReader(fileName, fileType, reader, false);
}

// Finds the reader, or reports the failure itself and returns an empty one, so callers just
// return. For a format that is not the component's own, the parameters are cleared too, lest they
// still describe the picture loaded before.
TIEReadStreamProc TVovidErIO::ReaderOrFail(const TIEFileFormatInfo& entry, int32_t fileType, bool own) {
  TIEReadStreamProc reader = own ? IEGetBuiltinReader(fileType) : entry.StreamReader;
  if (!reader) {
    if (!own) {
      params_->FileName.clear();
      params_->FileType = 0;
      params_->ResetInfo();
    }
    FailUnbuiltFormat(HasNo(entry, "reader"));
  }
  return reader;
}

// Handles two kinds of error. What the reader throws is swallowed when absorbErrors is set;
// anything else, such as a file that cannot be opened, is always thrown again after the finish.
void TVovidErIO::LoadThroughReader(const std::string& fileName, int32_t fileType, const TIEReadStreamProc& reader,
                                   bool absorbErrors) {
  params_->FileName.clear();
  params_->FileType = 0;
  params_->ResetInfo();
  RaiseUntilStarted();
  try {
    if (CheckTarget()) {
      TIEWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
      // Lowered only after the file is open; the name and type are likewise set only then, so a
      // failed open leaves them empty and 0.
      SetAborting(false);
      TIEProgressRecord progress = MakeProgressRecord();
      params_->FileName = fileName;
      params_->FileType = fileType;
      bool failed = false;
      try {
        // The false asks for the whole picture; ReadParamsOnly passes true here to get the
        // parameters alone.
        reader(file, *target_, *params_, false, progress);
      } catch (...) {
        // Thrown on before FailOnException is called, because the outer handler does that; the
        // error is recorded once.
        if (!absorbErrors) throw;
        FailOnException();
        failed = true;
      }
      // With absorbErrors, a failed or aborted read gets only UpdateTarget. Without it,
      // AfterLoadDpi runs whenever the reader returns, even if the abort flag was raised.
      if (!absorbErrors || (!failed && !aborting_.load()))
        AfterLoadDpi(true);
      else
        UpdateTarget();
    }
  } catch (...) {
    FailOnException();
    // The throw skips FinishExplained below, so the finish has to happen here. Each path through
    // the method ends with one.
    DoFinishWork();
    throw;
  }
  FinishExplained(ReadFailure(fileType));
}

// A detected type of 0 means the content was not recognised, and the extension decides instead.
void TVovidErIO::LoadFromFileAuto(const std::string& fileName) {
  int32_t t = IEDetectFileFormat(fileName, false);
  if (t != 0)
    LoadFromFileFormat(fileName, t);
  else
    LoadFromFile(fileName, -1);
}

void TVovidErIO::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  const int32_t t = IEDetectStreamFormat(stream);
  TIEFileFormatInfo* entry = IEFileFormatFindById(t);
  // Detection may move the position. The load has to begin where the caller left the stream, which
  // need not be 0.
  stream.SetPosition(start);
  const bool own = entry && entry->IsBuiltIn && IsDispatchedById(t);
  if (own && LoadStreamById(*this, t, stream, false)) return;
  // Bytes no format takes (or one loaded only by its id, WBMP) end as a
  // failed load, so a caller never takes the untouched bitmap for the picture.
  if (!entry || entry->IsBuiltIn) {
    FailUnbuiltFormat(entry ? "the data's format " + entry->FormatName + " is not loaded from a stream by its content"
                            : ReadFailure(t));
    return;
  }
  TIEReadStreamProc reader = entry->StreamReader;
  if (!reader) {
    FailUnbuiltFormat(HasNo(*entry, "reader"));
    return;
  }
  // The stream is captured by reference, so the caller must keep it alive until a deferred load is
  // over. The deferred call detects the format again, which works because the position was put
  // back.
  if (Defer(iotkStream, [this, &stream] { LoadFromStream(stream); })) return;
  LoadThroughReader(stream, t, reader);
}

// The id alone picks the loader; the content is not examined, and the stream is handed on where it
// stands.
void TVovidErIO::LoadFromStreamFormat(TStream& stream, int32_t fileType) {
  TIEFileFormatInfo* entry = fileType != 0 ? IEFileFormatFindById(fileType) : nullptr;
  if (!entry) return;
  const TIEFormatRow* row = IEFindFormatRow(fileType);
  const bool own = entry->IsBuiltIn && row && row->LoadStream && row->StreamByFormat;
  if (entry->IsBuiltIn && !own) return;
  if (own && LoadStreamById(*this, fileType, stream, true)) return;
  TIEReadStreamProc reader = own ? IEGetBuiltinReader(fileType) : entry->StreamReader;
  if (!reader) {
    FailUnbuiltFormat(HasNo(*entry, "reader"));
    return;
  }
  if (Defer(iotkStreamFormat, [this, &stream, fileType] { LoadFromStreamFormat(stream, fileType); })) return;
  LoadThroughReader(stream, fileType, reader);
}

// Unlike the file version, it has nothing to open, so the abort flag is lowered at the start, and
// a reader's exception always reaches the caller. A stream has no name, so FileName stays empty.
void TVovidErIO::LoadThroughReader(TStream& stream, int32_t fileType, const TIEReadStreamProc& reader) {
  params_->ResetInfo();
  params_->FileName.clear();
  params_->FileType = 0;
  SetAborting(false);
  try {
    if (CheckTarget()) {
      TIEProgressRecord progress = MakeProgressRecord();
      params_->FileType = fileType;
      reader(stream, *target_, *params_, false, progress);
      AfterLoadDpi(true);
    }
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  FinishExplained(ReadFailure(fileType));
}

void TVovidErIO::LoadFromBuffer(const void* buffer, int64_t size, int32_t fileType) {
  if (!buffer || size <= 0) {
    FailWith("no data was given");
    return;
  }
  TIEMemStream stream(buffer, size);
  // The memory stream dies with this call, so the load must not be deferred.
  const bool async = asyncMode_.load();
  asyncMode_.store(false);
  try {
    if (fileType != 0)
      LoadFromStreamFormat(stream, fileType);
    else
      LoadFromStream(stream);
  } catch (...) {
    // Restored on this path too, or one failed load would leave the component synchronous.
    asyncMode_.store(async);
    throw;
  }
  asyncMode_.store(async);
}

// The asynchronous mode needs no switching off here as it does in LoadFromBuffer, because the
// parameter reads do not defer.
void TVovidErIO::ParamsFromBuffer(const void* buffer, int64_t size, int32_t fileType) {
  if (!buffer || size <= 0) {
    FailWith("no data was given");
    return;
  }
  TIEMemStream stream(buffer, size);
  if (fileType != 0)
    ParamsFromStreamFormat(stream, fileType);
  else
    ParamsFromStream(stream);
}

namespace {

// Reads only the parameters of the given type from a buffered stream.
void ReadParamsOnly(TStream& buffered, int32_t fileType, TIEBitmap* target, TIOParamsVals& params,
                    TIEProgressRecord& progress) {
  // A row's own parameter reader comes first; otherwise the format's full reader runs with its
  // parameters-only flag set.
  if (const TIEFormatRow* row = IEFindFormatRow(fileType); row && row->ReadParams) {
    row->ReadParams(buffered, target, params, progress);
    return;
  }
  TIEFileFormatInfo* entry = IEFileFormatFindById(fileType);
  TIEReadStreamProc reader;
  if (entry) reader = entry->IsBuiltIn ? IEGetBuiltinReader(fileType) : entry->StreamReader;
  if (reader) {
    // The reader takes its bitmap by reference, so an empty one stands in when the component has
    // no target.
    TIEBitmap scratch;
    reader(buffered, target ? *target : scratch, params, true, progress);
    return;
  }
  // The failure travels through the progress record, whose abort flag is the component's own, so
  // the caller sees it in aborting_.
  IEAbortWith(progress, entry ? HasNo(*entry, "reader") : "no format has the file type " + std::to_string(fileType));
}

}  // namespace

// A parameters-only read reports no progress; the flag and its reason are shared.
TIEProgressRecord TVovidErIO::ParamsOnlyProgressRecord() {
  TIEProgressRecord r = MakeProgressRecord();
  r.fOnProgress = nullptr;
  return r;
}

// Unlike the loads, it swallows read errors: the caller learns of a failure from FileType being 0,
// while FileName is set either way.
void TVovidErIO::ParamsFromFileFormat(const std::string& fileName, int32_t fileType) {
  params_->FileType = fileType;
  params_->ResetInfo();
  try {
    RaiseUntilStarted();
    TIEWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    TIEBufferedReadStream buffered(file, 8192, IEBufferedStreamRelative);
    SetAborting(false);
    TIEProgressRecord progress = ParamsOnlyProgressRecord();
    ReadParamsOnly(buffered, fileType, target_, *params_, progress);
  } catch (...) {
    FailOnException();
    params_->FileType = 0;
  }
  // Catches the reads that failed by raising the flag and did not throw.
  if (aborting_.load()) params_->FileType = 0;
  params_->FileName = fileName;
  FinishExplained(ReadFailure(fileType));
}

// Works as ParamsFromFileFormat does, but sets no FileName, since a stream has none to give.
void TVovidErIO::ParamsFromStreamFormat(TStream& stream, int32_t fileType) {
  params_->FileType = fileType;
  params_->ResetInfo();
  try {
    TIEBufferedReadStream buffered(stream, 8192, IEBufferedStreamRelative);
    SetAborting(false);
    TIEProgressRecord progress = ParamsOnlyProgressRecord();
    ReadParamsOnly(buffered, fileType, target_, *params_, progress);
  } catch (...) {
    FailOnException();
    params_->FileType = 0;
  }
  if (aborting_.load()) params_->FileType = 0;
  FinishExplained(ReadFailure(fileType));
}

void TVovidErIO::ParamsFromFile(const std::string& fileName) {
  try {
    // ParamsFromFileFormat absorbs read errors itself; the handler below also covers detection,
    // which runs before it.
    ParamsFromFileFormat(fileName, IEDetectFileFormat(fileName, true));
  } catch (...) {
    params_->FileType = 0;
  }
}

void TVovidErIO::ParamsFromStream(TStream& stream) {
  try {
    ParamsFromStreamFormat(stream, IEDetectStreamFormat(stream));
  } catch (...) {
    params_->FileType = 0;
  }
}

// ---------------------------------------------------------------- saving

namespace {

bool ListsExtension(std::string_view list, const std::string& ext) {
  // Each entry of the list, the last one too, must end in a semicolon. In ".jpg;.jpeg;" the
  // extension ".jpg" is found as ".jpg;", while ".jp" is not found. An empty extension is refused
  // first, because a lone ";" would match any such list.
  return !ext.empty() && list.find(ext + ";") != std::string_view::npos;
}

bool SaveStreamById(TVovidErIO& io, int32_t id, TStream& s) {
  const TIEFormatRow* row = IEFindFormatRow(id);
  if (!row || !row->SaveStream) return false;
  row->SaveStream(io, s);
  return true;
}

void ConvertForRegistryWriter(TIEBitmap& bitmap) {
  // Changes the component's own bitmap and not a copy: an ie8g picture is ie24RGB after the save
  // as well. ie24RGB and ie1g are left alone.
  if (bitmap.GetPixelFormat() != ie24RGB && bitmap.GetPixelFormat() != ie1g) bitmap.SetPixelFormat(ie24RGB);
}

}  // namespace

void TVovidErIO::SaveToFile(const std::string& fileName, int32_t fileType) {
  // Nothing to write to, or nothing that writes it: the caller still hears
  // that the save ended.
  if (fileName.empty()) {
    FailUnbuiltFormat("no file name was given");
    return;
  }
  const std::string ext = LowerExtension(fileName);
  // The rows in SaveToFile's order: the first whose id or extensions match wins.
  for (const TIEFormatRow* row : IEFormatRowsInOrder(&TIEFormatRow::SaveOrder)) {
    // The extension can therefore outweigh fileType: if an earlier row lists the extension, that
    // row saves the file even when a later row has the id asked for.
    if (row->Id != fileType && !ListsExtension(row->SaveExtensions, ext)) continue;
    row->SaveFile(*this, fileName);
    return;
  }
  // Only a negative fileType means a choice by extension; 0 is looked up as an id like any other.
  const TIEFileFormatInfo* entry = fileType < 0 ? IEFileFormatFindByExt(ext) : IEFileFormatFindById(fileType);
  if (!entry || !entry->StreamWriter) {
    FailUnbuiltFormat(entry ? HasNo(*entry, "writer") : NoFormatFor(ext));
    return;
  }
  const TIEWriteStreamProc writer = entry->StreamWriter;
  const int32_t id = entry->FileType;
  if (Defer(iotkFileNameInt, [this, fileName, fileType] { SaveToFile(fileName, fileType); })) return;
  RaiseUntilStarted();
  try {
    if (CheckTarget()) {
      ConvertForRegistryWriter(*target_);
      // Written whole or not at all, as the library's own savers do.
      TMemoryStream data;
      SetAborting(false);
      TIEProgressRecord progress = MakeProgressRecord();
      params_->FileName = fileName;
      params_->FileType = id;
      writer(data, *target_, *params_, progress);
      // The writer has filled only memory so far, so after an abort nothing is written under the
      // file name.
      if (!aborting_.load()) WriteFileAtomically(fileName, data.Memory(), size_t(data.Size()));
      // Set again because the writer was handed params_ and could have changed them.
      params_->FileName = fileName;
      params_->FileType = id;
    }
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  FinishExplained(WriteFailure(id));
}

// A stream has no extension, so only the id can choose the writer. The stream is captured by
// reference when deferred and must outlive the save.
void TVovidErIO::SaveToStream(TStream& stream, int32_t fileType) {
  if (SaveStreamById(*this, fileType, stream)) return;
  if (Defer(iotkStreamFormat, [this, &stream, fileType] { SaveToStream(stream, fileType); })) return;
  const TIEFileFormatInfo* entry = IEFileFormatFindById(fileType);
  if (!entry || !entry->StreamWriter) {
    FailUnbuiltFormat(entry ? HasNo(*entry, "writer") : WriteFailure(fileType));
    return;
  }
  const TIEWriteStreamProc writer = entry->StreamWriter;
  SetAborting(false);
  try {
    if (CheckTarget()) {
      ConvertForRegistryWriter(*target_);
      TIEProgressRecord progress = MakeProgressRecord();
      params_->FileType = entry->FileType;
      // Writes straight to the stream, without the memory copy SaveToFile uses, so a save that
      // breaks off can leave part of its data there.
      writer(stream, *target_, *params_, progress);
    }
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  FinishExplained(WriteFailure(entry->FileType));
}
