// The image as a text file: a Pascal or C byte array of the saved file, its
// Base64, or a character picture of its brightness. Lines end in LF.
#include <cstdio>
#include <string>

#include "imaging/core/ieglobals.h"
#include "imaging/core/ietext.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"

namespace {

// Appends each byte as prefix, two upper-case hex digits and a comma; a
// pending line longer than 70 characters is written with the indentation.
// The last byte ends with lastSuffix instead of the comma.
void AppendByteLines(std::string& out, const uint8_t* bytes, int64_t count, const char* prefix,
                     const char* lastSuffix, const std::string& indent) {
  std::string pending;
  for (int64_t i = 0; i < count; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    pending += prefix;
    pending += hex;
    if (i == count - 1) {
      pending += lastSuffix;
      out += indent + pending + "\n";
      return;
    }
    pending += ',';
    if (pending.size() > 70) {
      out += indent + pending + "\n";
      pending.clear();
    }
  }
}

// One line per row, one character per pixel from black "W" to white " ".
std::string CharacterPicture(TIEBitmap& bitmap) {
  static constexpr char kShades[] = "W@#*+:.,  ";
  std::string out;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
      const TRGB c = bitmap.GetPixel24(x, y);
      const int32_t g = IEGrayOf(c.r, c.g, c.b);
      out += kShades[int32_t(double(g) / 255.0 * 9.0)];
    }
    out += '\n';
  }
  return out;
}

}  // namespace

void TVovidErIO::SaveToText(const std::string& fileName, int32_t fileType, int32_t mode) {
  std::string text;
  if (mode >= 0 && mode <= 2) {
    // The saved picture lives only in this call, so the save must not be deferred.
    TMemoryStream saved;
    const bool async = asyncMode_.load();
    asyncMode_.store(false);
    try {
      SaveToStream(saved, fileType);
    } catch (...) {
      asyncMode_.store(async);
      throw;
    }
    asyncMode_.store(async);
    std::string name = fileName;
    if (const size_t dot = name.find('.'); dot != std::string::npos) name[dot] = '_';
    const int64_t size = saved.Size();
    const auto* bytes = static_cast<const uint8_t*>(saved.Memory());
    if (mode == 0) {
      text = "const\n  " + name + "_Size = " + std::to_string(size) + ";\n  " + name + " : array [0.." + name +
             "_Size-1] of byte = (\n";
      AppendByteLines(text, bytes, size, "$", ");", "    ");
    } else if (mode == 1) {
      text = "\\\\ Size=" + std::to_string(size) + "\n";
      AppendByteLines(text, bytes, size, "0x", "", "");
    } else {
      TStringStream lines;
      saved.SetPosition(0);
      IEWriteBase64Lines(saved, lines, 76);
      text = lines.DataString();
    }
  } else if (mode == 3 && CheckTarget() && target_->GetPixelFormat() == ie24RGB) {
    text = CharacterPicture(*target_);
  }
  WriteFileAtomically(fileName, text.data(), text.size());
  params_->FileName = fileName;
}
