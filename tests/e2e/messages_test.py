#!/usr/bin/env python3
"""What the program's window says on a desktop, read through X11 as a window
manager reads it: the title names the file shown, with its number, for every
name a file system may hold, also one that is not UTF-8 or holds a newline.
The virtual desktop and the program's start come from desktop_test.py.

    messages_test.py PROGRAM [unittest arguments]

Exits 77 (which ctest counts as skipped) when a tool is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

import desktop_test
from desktop_test import SKIP, TOOLS, DesktopCase


def jpeg(path, shade):
    """A 64 x 48 JPEG of one colour per file, made by cjpeg."""
    ppm = b"P6 64 48 255\n" + bytes((shade, 255 - shade, 128)) * (64 * 48)
    data = subprocess.run(["cjpeg"], input=ppm, stdout=subprocess.PIPE, check=True).stdout
    with open(path, "wb") as f:
        f.write(data)


class MessagesTest(DesktopCase):
    def wait_title(self, p, text):
        return p.wait_title(re.escape(text) + "$")

    # The window system takes no title that is not UTF-8: the window kept the
    # previous file's name and number while it showed the next file.
    def test_the_title_names_every_file_shown(self):
        names = [  # (on disk, as the title shows it)
            (b"a.jpg", "a.jpg"),
            (b"b\xff\xfe.jpg", "b\ufffd\ufffd.jpg"),
            (b"c\nline.jpg", "c\u240aline.jpg"),
            (b"d" * 251 + b".jpg", "d" * 251 + ".jpg"),
        ]
        folder = os.fsencode(self.folder)
        for i, (raw, _) in enumerate(names):
            jpeg(os.path.join(folder, raw), 40 + 60 * i)
        p = self.start([self.folder])
        p.wait_main("a.jpg (1/4)")
        shown = lambda i: "%s/%s (%d/4)" % (self.folder, names[i][1], i + 1)
        for i in range(1, len(names)):
            self.d.key("Right")
            self.wait_title(p, shown(i))
        # Go to each by its number.
        for i in (1, 2, 0):
            self.d.key("ctrl+g")
            p.wait_other_window()
            self.d.key("BackSpace", str(i + 1), "Return")
            self.wait_title(p, shown(i))
        # Nothing was changed, moved or made.
        self.assertEqual(sorted(os.listdir(folder)), sorted(raw for raw, _ in names))


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    desktop_test.PROGRAM = os.path.abspath(args.pop(0))
    missing = [t for t in TOOLS + ["cjpeg"] if shutil.which(t) is None]
    if missing:
        print("SKIPPED: %s missing; scripts/setup installs them" % ", ".join(missing))
        return SKIP
    result = unittest.main(argv=[sys.argv[0]] + args, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
