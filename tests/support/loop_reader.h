// A card reader over one loop device, held from the object's start to its
// end, for the tests that mount card images. A device let go between cards
// and asked for again by name may be taken meanwhile by any program that
// takes loop devices (mount -o loop, losetup --find); held, it never is, and
// every card put in is seen at the same device, as the cards of one reader
// are. The kernel puts another file under a bound device only where it is
// read-only, so the device is bound once to a file of its own, and a card (an
// image file of the reader's size) goes in by its bytes being written onto
// the device, after the card that was in went back into its own file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/testsupport.h"

namespace testsupport {

class LoopReader {
public:
  // A reader of cards of bytes bytes, over its own file slot.
  LoopReader(const std::filesystem::path& slot, int64_t bytes) : bytes_(bytes) {
    const std::string file = ShellQuote(slot.string());
    if (!RunSucceeds("truncate -s " + std::to_string(bytes) + " " + file)) return;
    device_ = RunCommand("losetup --find --show " + file + " 2>/dev/null");
    while (!device_.empty() && device_.back() == '\n') device_.pop_back();
  }
  // Where something still has the device open, the kernel clears it once
  // that lets go.
  ~LoopReader() {
    if (!device_.empty()) (void)RunSucceeds("losetup -d " + ShellQuote(device_) + " 2>/dev/null");
  }
  LoopReader(const LoopReader&) = delete;
  LoopReader& operator=(const LoopReader&) = delete;

  // "/dev/loopN"; empty where none could be had.
  const std::string& Device() const { return device_; }

  // The card image in the reader, which nothing may have mounted now; the
  // card that was in goes back into its own file first. Direct I/O on the
  // device goes past the page cache that the file systems mounted from it
  // read and wrote through, whose writes their unmount has flushed.
  bool Hold(const std::filesystem::path& image) {
    if (device_.empty()) return false;
    if (image == in_) return true;
    std::error_code ec;
    if (std::filesystem::file_size(image, ec) != uintmax_t(bytes_) || ec) return false;
    const std::string device = ShellQuote(device_);
    if (!in_.empty() &&
        !RunSucceeds("dd if=" + device + " of=" + ShellQuote(in_.string()) + " bs=1M iflag=direct status=none"))
      return false;
    in_.clear();
    if (!RunSucceeds("dd if=" + ShellQuote(image.string()) + " of=" + device +
                     " bs=1M oflag=direct conv=notrunc status=none"))
      return false;
    in_ = image;
    return true;
  }

private:
  int64_t bytes_;
  std::string device_;
  std::filesystem::path in_;  // the card in the reader; empty for none
};

}  // namespace testsupport
