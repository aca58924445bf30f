// Choosing the operation for a file or stream: by extension, by file-type id or
// by content; formats added by the program go through their registry entry.
#include <filesystem>
#include <string_view>

#include "imaging/core/iestreams.h"
#include "imaging/core/ietext.h"
#include "imaging/io/iemetafile.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"

namespace {

std::string LowerExtension(const std::string& fileName) {
  std::string ext = std::filesystem::path(fileName).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

// Ids the component dispatches by itself; any other built-in id goes through
// its registry entry like a program's format.
bool IsDispatchedById(int32_t id) {
  switch (id) {
    case ioTIFF: case ioGIF: case ioJPEG: case ioPCX: case ioBMP: case ioICO: case ioCUR: case ioPNG:
    case ioWMF: case ioEMF: case ioTGA: case ioPXM: case ioJP2: case ioJ2K: case ioWBMP: case ioDCX:
    case ioRAW: case ioPSD: case ioIEV: case ioLYR: case ioALL: case ioDICOM: case ioHDP:
      return true;
    default:
      return false;
  }
}

// The internal-entry tables: true when the id has an operation of its own
// (format: the by-id entries, which add the raw-pixel loader and, for
// streams, the WBMP loader).
bool LoadFileById(TVovidErIO& io, int32_t id, const std::string& f, bool format) {
  switch (id) {
    case ioTIFF: io.LoadFromFileTIFF(f); return true;
    case ioGIF: io.LoadFromFileGIF(f); return true;
    case ioJPEG: io.LoadFromFileJpeg(f); return true;
    case ioPCX: io.LoadFromFilePCX(f); return true;
    case ioBMP: io.LoadFromFileBMP(f); return true;
    case ioICO: io.LoadFromFileICO(f); return true;
    case ioCUR: io.LoadFromFileCUR(f); return true;
    case ioPNG: io.LoadFromFilePNG(f); return true;
    case ioTGA: io.LoadFromFileTGA(f); return true;
    case ioPXM: io.LoadFromFilePXM(f); return true;
    case ioJP2: io.LoadFromFileJP2(f); return true;
    case ioJ2K: io.LoadFromFileJ2K(f); return true;
    case ioWBMP: io.LoadFromFileWBMP(f); return true;
    case ioDCX: io.LoadFromFileDCX(f); return true;
    case ioRAW: io.LoadFromFileRAW(f); return true;
    case ioPSD: io.LoadFromFilePSD(f); return true;
    case ioDICOM: io.LoadFromFileDICOM(f); return true;
    case ioHDP: io.LoadFromFileHDP(f); return true;
    case ioIEV: case ioLYR: case ioALL: io.LoadFromFileVector(f, id); return true;
    case ioWMF: case ioEMF: io.ImportMetafile(f, -1, -1, true); return true;
    case ioBMPRAW:
      if (!format) return false;
      io.LoadFromFileRawBitmap(f);
      return true;
    default: return false;
  }
}

bool LoadStreamById(TVovidErIO& io, int32_t id, TStream& s, bool format) {
  switch (id) {
    case ioTIFF: io.LoadFromStreamTIFF(s); return true;
    case ioGIF: io.LoadFromStreamGIF(s); return true;
    case ioJPEG: io.LoadFromStreamJpeg(s); return true;
    case ioPCX: io.LoadFromStreamPCX(s); return true;
    case ioBMP: io.LoadFromStreamBMP(s); return true;
    case ioICO: io.LoadFromStreamICO(s); return true;
    case ioCUR: io.LoadFromStreamCUR(s); return true;
    case ioPNG: io.LoadFromStreamPNG(s); return true;
    case ioTGA: io.LoadFromStreamTGA(s); return true;
    case ioPXM: io.LoadFromStreamPXM(s); return true;
    case ioJP2: io.LoadFromStreamJP2(s); return true;
    case ioJ2K: io.LoadFromStreamJ2K(s); return true;
    case ioDCX: io.LoadFromStreamDCX(s); return true;
    case ioRAW: io.LoadFromStreamRAW(s); return true;
    case ioPSD: io.LoadFromStreamPSD(s); return true;
    case ioDICOM: io.LoadFromStreamDICOM(s); return true;
    case ioHDP: io.LoadFromStreamHDP(s); return true;
    case ioIEV: case ioLYR: case ioALL: io.LoadFromStreamVector(s, id); return true;
    case ioWMF: case ioEMF: io.ImportMetafile(s, -1, -1, true); return true;
    case ioWBMP:
    case ioBMPRAW:
      if (!format) return false;
      if (id == ioWBMP)
        io.LoadFromStreamWBMP(s);
      else
        io.LoadFromStreamRawBitmap(s);
      return true;
    default: return false;
  }
}

}  // namespace

void TVovidErIO::LoadFromFile(const std::string& fileName, int32_t fileType) {
  if (!target_) return;
  if (fileName.empty()) {
    FailUnbuiltFormat();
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
  TIEFileFormatInfo* entry = IEFileFormatFindByExt(ext);
  if (!entry && (ext == ".wmv" || ext == ".mpg" || ext == ".mpeg")) {
    // As for ".avi", the graph lives on one worker from opening to closing.
    if (Defer(iotkFileNameInt, [this, fileName, fileType] { LoadFromFile(fileName, fileType); })) return;
    OpenMediaFile(fileName);
    if (!aborting_.load()) {
      LoadFromMediaFile(params_->ImageIndex());
      CloseMediaFile();
      params_->FileName = fileName;
      params_->FileType = ext == ".wmv" ? ioWMV : ioMPEG;
    }
    // A media load, failed or not, ends with its one finish like every other load.
    DoFinishWork();
    return;
  }
  if (!entry) {
    FailUnbuiltFormat();
    return;
  }
  const int32_t id = entry->FileType;
  if (entry->IsBuiltIn && LoadFileById(*this, id, fileName, false)) return;
  const bool own = entry->IsBuiltIn && IsDispatchedById(id);
  const TIEReadStreamProc reader = ReaderOrFail(*entry, id, own);
  if (!reader) return;
  if (Defer(iotkFileNameInt, [this, fileName, fileType] { LoadFromFile(fileName, fileType); })) return;
  LoadThroughReader(fileName, id, reader, !own);
}

void TVovidErIO::LoadFromFileFormat(const std::string& fileName, int32_t fileType) {
  TIEFileFormatInfo* entry = IEFileFormatFindById(fileType);
  if (!entry) return;
  const bool own = entry->IsBuiltIn && (IsDispatchedById(fileType) || fileType == ioBMPRAW);
  if (entry->IsBuiltIn && !own) {
    LoadFromFile(fileName, -1);
    return;
  }
  if (own && LoadFileById(*this, fileType, fileName, true)) return;
  const TIEReadStreamProc reader = ReaderOrFail(*entry, fileType, own);
  if (!reader) return;
  if (Defer(iotkFileNameFormat, [this, fileName, fileType] { LoadFromFileFormat(fileName, fileType); })) return;
  LoadThroughReader(fileName, fileType, reader, false);
}

TIEReadStreamProc TVovidErIO::ReaderOrFail(const TIEFileFormatInfo& entry, int32_t fileType, bool own) {
  TIEReadStreamProc reader = own ? IEGetBuiltinReader(fileType) : entry.StreamReader;
  if (!reader) {
    if (!own) {
      params_->FileName.clear();
      params_->FileType = 0;
      params_->ResetInfo();
    }
    FailUnbuiltFormat();
  }
  return reader;
}

void TVovidErIO::LoadThroughReader(const std::string& fileName, int32_t fileType, const TIEReadStreamProc& reader,
                                   bool absorbErrors) {
  params_->FileName.clear();
  params_->FileType = 0;
  params_->ResetInfo();
  aborting_.store(true);
  try {
    if (CheckTarget()) {
      TIEWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
      aborting_.store(false);
      TIEProgressRecord progress = MakeProgressRecord();
      params_->FileName = fileName;
      params_->FileType = fileType;
      bool failed = false;
      try {
        reader(file, *target_, *params_, false, progress);
      } catch (...) {
        if (!absorbErrors) throw;
        aborting_.store(true);
        failed = true;
      }
      if (!absorbErrors || (!failed && !aborting_.load()))
        AfterLoadDpi(true);
      else
        UpdateTarget();
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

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
  stream.SetPosition(start);
  const bool own = entry && entry->IsBuiltIn && IsDispatchedById(t);
  if (own && LoadStreamById(*this, t, stream, false)) return;
  // Bytes no format takes (or one loaded only by its id) end as a failed
  // load, so a caller never takes the untouched bitmap for the picture.
  if (!entry || (entry->IsBuiltIn && !own) || t == ioWBMP) {
    FailUnbuiltFormat();
    return;
  }
  TIEReadStreamProc reader = own ? IEGetBuiltinReader(t) : entry->StreamReader;
  if (!reader) {
    FailUnbuiltFormat();
    return;
  }
  if (Defer(iotkStream, [this, &stream] { LoadFromStream(stream); })) return;
  LoadThroughReader(stream, t, reader);
}

void TVovidErIO::LoadFromStreamFormat(TStream& stream, int32_t fileType) {
  TIEFileFormatInfo* entry = fileType != 0 ? IEFileFormatFindById(fileType) : nullptr;
  if (!entry) return;
  const bool own = entry->IsBuiltIn && fileType != ioWMF && fileType != ioEMF &&
                   (IsDispatchedById(fileType) || fileType == ioBMPRAW);
  if (entry->IsBuiltIn && !own) return;
  if (own && LoadStreamById(*this, fileType, stream, true)) return;
  TIEReadStreamProc reader = own ? IEGetBuiltinReader(fileType) : entry->StreamReader;
  if (!reader) {
    FailUnbuiltFormat();
    return;
  }
  if (Defer(iotkStreamFormat, [this, &stream, fileType] { LoadFromStreamFormat(stream, fileType); })) return;
  LoadThroughReader(stream, fileType, reader);
}

void TVovidErIO::LoadThroughReader(TStream& stream, int32_t fileType, const TIEReadStreamProc& reader) {
  params_->ResetInfo();
  params_->FileName.clear();
  params_->FileType = 0;
  aborting_.store(false);
  try {
    if (CheckTarget()) {
      TIEProgressRecord progress = MakeProgressRecord();
      params_->FileType = fileType;
      reader(stream, *target_, *params_, false, progress);
      AfterLoadDpi(true);
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

void TVovidErIO::LoadFromBuffer(const void* buffer, int64_t size, int32_t fileType) {
  if (!buffer || size <= 0) {
    aborting_.store(true);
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
    asyncMode_.store(async);
    throw;
  }
  asyncMode_.store(async);
}

void TVovidErIO::ParamsFromBuffer(const void* buffer, int64_t size, int32_t fileType) {
  if (!buffer || size <= 0) {
    aborting_.store(true);
    return;
  }
  TIEMemStream stream(buffer, size);
  if (fileType != 0)
    ParamsFromStreamFormat(stream, fileType);
  else
    ParamsFromStream(stream);
}

namespace {

// A parameters-only read reports no progress; only the abort flag is shared.
TIEProgressRecord ParamsOnlyProgressRecord(std::atomic<bool>& aborting) {
  TIEProgressRecord r;
  r.Aborting = &aborting;
  return r;
}

// Reads only the parameters of the given type from a buffered stream.
void ReadParamsOnly(TStream& buffered, int32_t fileType, TIEBitmap* target, TIOParamsVals& params,
                    TIEProgressRecord& progress) {
  if (fileType == ioJPEG) {
    TIEBitmap scratch;
    ReadJpegStream(buffered, target ? *target : scratch, params, progress,
                   {.HeaderOnly = true, .ApplyICC = false, .NativePixelFormat = params.NativePixelFormat});
    return;
  }
  if (fileType == ioWMF || fileType == ioEMF) {
    if (!IEMetafileReadParams(buffered, params)) *progress.Aborting = true;
    return;
  }
  TIEFileFormatInfo* entry = IEFileFormatFindById(fileType);
  TIEReadStreamProc reader;
  if (entry) reader = entry->IsBuiltIn ? IEGetBuiltinReader(fileType) : entry->StreamReader;
  if (reader) {
    TIEBitmap scratch;
    reader(buffered, target ? *target : scratch, params, true, progress);
    return;
  }
  // A built-in format without a reader in this build.
  *progress.Aborting = true;
}

}  // namespace

void TVovidErIO::ParamsFromFileFormat(const std::string& fileName, int32_t fileType) {
  params_->FileType = fileType;
  params_->ResetInfo();
  try {
    aborting_.store(true);
    TIEWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    TIEBufferedReadStream buffered(file, 8192, IEBufferedStreamRelative);
    aborting_.store(false);
    TIEProgressRecord progress = ParamsOnlyProgressRecord(aborting_);
    ReadParamsOnly(buffered, fileType, target_, *params_, progress);
  } catch (...) {
    params_->FileType = 0;
  }
  if (aborting_.load()) params_->FileType = 0;
  params_->FileName = fileName;
  DoFinishWork();
}

void TVovidErIO::ParamsFromStreamFormat(TStream& stream, int32_t fileType) {
  params_->FileType = fileType;
  params_->ResetInfo();
  try {
    TIEBufferedReadStream buffered(stream, 8192, IEBufferedStreamRelative);
    aborting_.store(false);
    TIEProgressRecord progress = ParamsOnlyProgressRecord(aborting_);
    ReadParamsOnly(buffered, fileType, target_, *params_, progress);
  } catch (...) {
    params_->FileType = 0;
  }
  if (aborting_.load()) params_->FileType = 0;
  DoFinishWork();
}

void TVovidErIO::ParamsFromFile(const std::string& fileName) {
  try {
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

using TIEFileSaveOp = void (TVovidErIO::*)(const std::string&);

// SaveToFile's rows: the first whose id or extensions match wins.
struct TIESaveRow {
  int32_t id;
  std::string_view extensions;  // each with its dot and a closing ";"
  TIEFileSaveOp op;
};

constexpr TIESaveRow kSaveRows[] = {
    {ioJPEG, ".jpg;.jpeg;.jpe;.jif;", &TVovidErIO::SaveToFileJpeg},
    {ioJP2, ".jp2;.jpf;", &TVovidErIO::SaveToFileJP2},
    {ioJ2K, ".j2k;.jpc;.j2c;", &TVovidErIO::SaveToFileJ2K},
    {ioPCX, ".pcx;", &TVovidErIO::SaveToFilePCX},
    {ioDCX, ".dcx;", &TVovidErIO::SaveToFileDCX},
    {ioGIF, ".gif;", &TVovidErIO::SaveToFileGIF},
    {ioTIFF, ".tif;.tiff;.fax;.g3f;.g3n;", &TVovidErIO::SaveToFileTIFF},
    {ioPNG, ".png;", &TVovidErIO::SaveToFilePNG},
    {ioBMP, ".bmp;.dib;.rle;", &TVovidErIO::SaveToFileBMP},
    {ioTGA, ".tga;.targa;.vda;.icb;.vst;.win;", &TVovidErIO::SaveToFileTGA},
    {ioPXM, ".pxm;.pbm;.pgm;.ppm;.pnm;", &TVovidErIO::SaveToFilePXM},
    {ioICO, ".ico;", &TVovidErIO::SaveToFileICO},
    {ioWBMP, ".wbmp;", &TVovidErIO::SaveToFileWBMP},
    {ioPS, ".ps;.eps;", &TVovidErIO::SaveToFilePS},
    {ioPDF, ".pdf;", &TVovidErIO::SaveToFilePDF},
    {ioPSD, ".psd;", &TVovidErIO::SaveToFilePSD},
    {ioHDP, ".hdp;.wdp;", &TVovidErIO::SaveToFileHDP},
};

bool ListsExtension(std::string_view list, const std::string& ext) {
  return !ext.empty() && list.find(ext + ";") != std::string_view::npos;
}

bool SaveStreamById(TVovidErIO& io, int32_t id, TStream& s) {
  switch (id) {
    case ioTIFF: io.SaveToStreamTIFF(s); return true;
    case ioGIF: io.SaveToStreamGIF(s); return true;
    case ioJPEG: io.SaveToStreamJpeg(s); return true;
    case ioPCX: io.SaveToStreamPCX(s); return true;
    case ioBMP: io.SaveToStreamBMP(s); return true;
    case ioICO: io.SaveToStreamICO(s); return true;
    case ioPNG: io.SaveToStreamPNG(s); return true;
    case ioTGA: io.SaveToStreamTGA(s); return true;
    case ioPXM: io.SaveToStreamPXM(s); return true;
    case ioJP2: io.SaveToStreamJP2(s); return true;
    case ioJ2K: io.SaveToStreamJ2K(s); return true;
    case ioWBMP: io.SaveToStreamWBMP(s); return true;
    case ioPS: io.SaveToStreamPS(s); return true;
    case ioPDF: io.SaveToStreamPDF(s); return true;
    case ioDCX: io.SaveToStreamDCX(s); return true;
    case ioPSD: io.SaveToStreamPSD(s); return true;
    case ioHDP: io.SaveToStreamHDP(s); return true;
    default: return false;
  }
}

void ConvertForRegistryWriter(TIEBitmap& bitmap) {
  if (bitmap.GetPixelFormat() != ie24RGB && bitmap.GetPixelFormat() != ie1g) bitmap.SetPixelFormat(ie24RGB);
}

}  // namespace

void TVovidErIO::SaveToFile(const std::string& fileName, int32_t fileType) {
  // Nothing to write to, or nothing that writes it: the caller still hears
  // that the save ended.
  if (fileName.empty()) {
    FailUnbuiltFormat();
    return;
  }
  const std::string ext = LowerExtension(fileName);
  for (const TIESaveRow& row : kSaveRows) {
    if (row.id != fileType && !ListsExtension(row.extensions, ext)) continue;
    if (row.op)
      (this->*row.op)(fileName);
    else
      FailUnbuiltFormat();
    return;
  }
  const TIEFileFormatInfo* entry = fileType < 0 ? IEFileFormatFindByExt(ext) : IEFileFormatFindById(fileType);
  if (!entry || !entry->StreamWriter) {
    FailUnbuiltFormat();
    return;
  }
  const TIEWriteStreamProc writer = entry->StreamWriter;
  const int32_t id = entry->FileType;
  if (Defer(iotkFileNameInt, [this, fileName, fileType] { SaveToFile(fileName, fileType); })) return;
  aborting_.store(true);
  try {
    if (CheckTarget()) {
      ConvertForRegistryWriter(*target_);
      // Written whole or not at all, as the library's own savers do.
      TMemoryStream data;
      aborting_.store(false);
      TIEProgressRecord progress = MakeProgressRecord();
      params_->FileName = fileName;
      params_->FileType = id;
      writer(data, *target_, *params_, progress);
      if (!aborting_.load()) WriteFileAtomically(fileName, data.Memory(), size_t(data.Size()));
      params_->FileName = fileName;
      params_->FileType = id;
    }
  } catch (...) {
    aborting_.store(true);
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

void TVovidErIO::SaveToStream(TStream& stream, int32_t fileType) {
  if (SaveStreamById(*this, fileType, stream)) return;
  if (Defer(iotkStreamFormat, [this, &stream, fileType] { SaveToStream(stream, fileType); })) return;
  const TIEFileFormatInfo* entry = IEFileFormatFindById(fileType);
  if (!entry || !entry->StreamWriter) {
    FailUnbuiltFormat();
    return;
  }
  const TIEWriteStreamProc writer = entry->StreamWriter;
  aborting_.store(false);
  try {
    if (CheckTarget()) {
      ConvertForRegistryWriter(*target_);
      TIEProgressRecord progress = MakeProgressRecord();
      params_->FileType = entry->FileType;
      writer(stream, *target_, *params_, progress);
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}
