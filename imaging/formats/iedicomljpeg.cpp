// Lossless JPEG (ITU-T T.81 annex H, Huffman coded), as DICOM stores frames
// under the transfer syntaxes 1.2.840.10008.1.2.4.57 and .70: one scan of one
// or three interleaved components, predictors 1 to 7 of table H.1, and
// restart intervals. Huffman tables are numbered in the order they appear;
// component k of the scan uses table k.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "imaging/formats/iedicom.h"
#include "platform/classes/streams.h"

namespace {

struct THuffman {
  // Codes up to 8 bits: the next 8 bits index the symbol and the code length (0: longer or none).
  std::array<uint8_t, 256> FastSymbol{};
  std::array<uint8_t, 256> FastLength{};
  // Canonical codes: for each length, the first code, the count and the index of its first symbol.
  std::array<int32_t, 17> First{};
  std::array<int32_t, 17> Count{};
  std::array<int32_t, 17> Index{};
  std::vector<uint8_t> Symbols;
  int32_t MaxLength = 0;
};

// Reads the entropy-coded bytes: FF 00 gives FF, and a marker stops the
// supply of bits (zeros follow) until a restart consumes it.
class TBitReader {
public:
  TBitReader(const uint8_t* data, size_t size, size_t pos) : d_(data), size_(size), pos_(pos) {}

  int32_t Bit() {
    if (bits_ == 0) Fill();
    --bits_;
    return (acc_ >> bits_) & 1;
  }
  int32_t Bits(int32_t n) {
    int32_t v = 0;
    for (int32_t k = 0; k < n; ++k) v = v << 1 | Bit();
    return v;
  }
  // The next 8 bits without consuming them.
  int32_t Peek8() {
    while (bits_ < 8) Fill();
    return int32_t(acc_ >> (bits_ - 8)) & 0xFF;
  }
  void Drop(int32_t n) { bits_ -= n; }

  // Drops the bits left in the byte and passes the restart marker that must
  // stand there; false when it does not.
  bool Restart() {
    bits_ = 0;
    acc_ = 0;
    marker_ = false;
    if (pos_ + 1 < size_ && d_[pos_] == 0xFF && d_[pos_ + 1] >= 0xD0 && d_[pos_ + 1] <= 0xD7) {
      pos_ += 2;
      return true;
    }
    return false;
  }
  size_t Position() const { return pos_; }

private:
  void Fill() {
    uint32_t byte = 0;
    if (!marker_ && pos_ < size_) {
      byte = d_[pos_];
      if (byte == 0xFF) {
        if (pos_ + 1 < size_ && d_[pos_ + 1] == 0x00) {
          pos_ += 2;
        } else {
          marker_ = true;  // a marker: leave it for Restart
          byte = 0;
        }
      } else {
        ++pos_;
      }
    }
    acc_ = (acc_ << 8 | byte) & 0xFFFFFF;
    bits_ += 8;
  }

  const uint8_t* d_;
  size_t size_;
  size_t pos_;
  uint32_t acc_ = 0;
  int32_t bits_ = 0;
  bool marker_ = false;
};

// Counts and symbols of one table from the segment; false for more than 17
// codes, a symbol above 16, which no lossless difference category has, or
// more codes of a length than its bits can tell apart.
bool BuildTable(const uint8_t* counts, const uint8_t* symbols, int32_t total, THuffman& t) {
  t.Symbols.assign(symbols, symbols + total);
  for (uint8_t s : t.Symbols)
    if (s > 16) return false;
  int32_t code = 0, index = 0;
  for (int32_t len = 1; len <= 16; ++len) {
    t.First[size_t(len)] = code;
    t.Count[size_t(len)] = counts[len - 1];
    t.Index[size_t(len)] = index;
    for (int32_t k = 0; k < counts[len - 1]; ++k, ++code, ++index) {
      if (code >= 1 << len) return false;  // more codes than the length holds
      if (len <= 8) {
        const int32_t spread = 1 << (8 - len);
        for (int32_t j = 0; j < spread; ++j) {
          t.FastSymbol[size_t(code << (8 - len) | j)] = t.Symbols[size_t(index)];
          t.FastLength[size_t(code << (8 - len) | j)] = uint8_t(len);
        }
      }
      t.MaxLength = len;
    }
    code <<= 1;
  }
  return true;
}

// The next symbol; -1 when no code of the table matches.
int32_t Decode(TBitReader& in, const THuffman& t) {
  const int32_t peek = in.Peek8();
  if (t.FastLength[size_t(peek)] != 0) {
    in.Drop(t.FastLength[size_t(peek)]);
    return t.FastSymbol[size_t(peek)];
  }
  int32_t code = 0;
  for (int32_t len = 1; len <= t.MaxLength; ++len) {
    code = code << 1 | in.Bit();
    const int32_t offset = code - t.First[size_t(len)];
    if (offset >= 0 && offset < t.Count[size_t(len)]) return t.Symbols[size_t(t.Index[size_t(len)] + offset)];
  }
  return -1;
}

// The difference of a category as T.81 F.12 extends it; category 16 is 32768.
int32_t Difference(TBitReader& in, int32_t category) {
  if (category == 0) return 0;
  if (category == 16) return 32768;
  const int32_t v = in.Bits(category);
  return v < 1 << (category - 1) ? v - (1 << category) + 1 : v;
}

struct TFrame {
  int32_t Precision = 0, Lines = 0, Columns = 0, Components = 0;
  bool Lossless = false, HaveFrame = false, HaveScan = false;
  int32_t Predictor = 0, Restart = 0;
  std::vector<THuffman> Tables;
  size_t ScanStart = 0;
};

bool Markers(const std::vector<uint8_t>& d, TFrame& f) {
  size_t pos = 2;  // past SOI
  while (!f.HaveScan) {
    if (pos + 2 > d.size() || d[pos] != 0xFF) return false;
    const uint8_t code = d[pos + 1];
    // A fill byte: the marker code is still to come.
    if (code == 0xFF) {
      ++pos;
      continue;
    }
    pos += 2;
    if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
    if (code == 0xD9) return false;  // the image ends before its scan
    if (pos + 2 > d.size()) return false;
    const size_t length = size_t(d[pos] << 8 | d[pos + 1]);
    if (length < 2 || pos + length > d.size()) return false;
    const uint8_t* s = d.data() + pos + 2;
    const size_t n = length - 2;
    if ((code >= 0xC0 && code <= 0xC3) || (code >= 0xC5 && code <= 0xCB) || (code >= 0xCD && code <= 0xCF)) {
      if (n < 6) return false;
      f.Precision = s[0];
      f.Lines = s[1] << 8 | s[2];
      f.Columns = s[3] << 8 | s[4];
      f.Components = s[5];
      f.Lossless = code == 0xC3;
      f.HaveFrame = true;
    } else if (code == 0xC4) {
      size_t at = 0;
      while (n - at > 17) {
        const uint8_t* counts = s + at + 1;
        int32_t total = 0;
        for (int32_t k = 0; k < 16; ++k) total += counts[k];
        if (total > 17 || at + 17 + size_t(total) > n || f.Tables.size() >= 4) return false;
        THuffman t;
        if (!BuildTable(counts, s + at + 17, total, t)) return false;
        f.Tables.push_back(std::move(t));
        at += 17 + size_t(total);
      }
    } else if (code == 0xDA) {
      if (n < 1) return false;
      const size_t selectors = s[0];
      if (n < 1 + 2 * selectors + 3) return false;
      f.Predictor = s[1 + 2 * selectors];
      f.HaveScan = true;
      f.ScanStart = pos + length;
    } else if (code == 0xDD) {
      if (n < 2) return false;
      f.Restart = s[0] << 8 | s[1];
    }
    pos += length;
  }
  return true;
}

}  // namespace

bool DecodeLosslessJPEG(TStream& Stream, uint16_t* Out16, uint8_t* Out8, int64_t OutSamples, TObject* Sender,
                        const TIELosslessProgress& OnProgress, int64_t Length, const std::atomic<bool>* Stop) {
  if (Length < 32 || Length > INT32_MAX) return false;
  std::vector<uint8_t> d(size_t(Length), 0);
  if (Stream.Read(d.data(), int32_t(Length)) != int32_t(Length)) return false;
  TFrame f;
  if (!Markers(d, f) || !f.HaveFrame || !f.Lossless) return false;
  const int32_t nc = f.Components;
  const bool eight = f.Precision == 8;
  if (f.Precision < 2 || f.Precision > 16 || f.Lines < 1 || f.Columns < 1 || (nc != 1 && nc != 3)) return false;
  if (f.Predictor < 1 || f.Predictor > 7 || f.Tables.empty()) return false;
  // The buffer that the precision asks for must be there, and hold the frame.
  if ((eight && !Out8) || (!eight && (!Out16 || nc != 1))) return false;
  if (int64_t(f.Lines) * f.Columns * nc > OutSamples) return false;
  while (int32_t(f.Tables.size()) < nc) f.Tables.push_back(f.Tables[0]);
  if (!eight) std::fill(Out16, Out16 + OutSamples, uint16_t(0));

  const int32_t mask = (1 << f.Precision) - 1;
  const int32_t initial = 1 << (f.Precision - 1);
  const int64_t rowSamples = int64_t(f.Columns) * nc;
  TBitReader in(d.data(), d.size(), f.ScanStart);
  auto sample = [&](int64_t at) -> int32_t { return eight ? Out8[at] : Out16[at]; };
  int32_t lastReported = -1;
  int32_t restartLine = 0;     // the first line of the current restart interval
  int64_t toRestart = f.Restart;
  bool atRestart = true;       // the next pixel starts an interval: the initial prediction
  for (int32_t y = 0; y < f.Lines; ++y) {
    for (int32_t x = 0; x < f.Columns; ++x) {
      if (f.Restart > 0 && toRestart == 0) {
        if (!in.Restart()) return false;
        toRestart = f.Restart;
        atRestart = true;
        restartLine = y;
      }
      for (int32_t k = 0; k < nc; ++k) {
        const int64_t at = y * rowSamples + int64_t(x) * nc + k;
        int32_t prediction;
        if (atRestart) {
          prediction = initial;
        } else if (y == restartLine) {
          prediction = sample(at - nc);
        } else if (x == 0) {
          prediction = sample(at - rowSamples);
        } else {
          const int32_t ra = sample(at - nc), rb = sample(at - rowSamples), rc = sample(at - rowSamples - nc);
          switch (f.Predictor) {
            case 1: prediction = ra; break;
            case 2: prediction = rb; break;
            case 3: prediction = rc; break;
            case 4: prediction = ra + rb - rc; break;
            case 5: prediction = ra + ((rb - rc) >> 1); break;
            case 6: prediction = rb + ((ra - rc) >> 1); break;
            default: prediction = (ra + rb) >> 1; break;
          }
        }
        const int32_t category = Decode(in, f.Tables[size_t(k)]);
        if (category < 0) return false;
        const int32_t value = (prediction + Difference(in, category)) & mask;
        if (eight)
          Out8[at] = uint8_t(value);
        else
          Out16[at] = uint16_t(value);
      }
      atRestart = false;
      --toRestart;
      if (OnProgress) {
        const int32_t percent = int32_t(int64_t(std::min(in.Position(), d.size())) * 100 / Length);
        if (percent != lastReported) {
          lastReported = percent;
          OnProgress(Sender, percent);
        }
      }
    }
    if (Stop && Stop->load()) return false;
  }
  return true;
}
