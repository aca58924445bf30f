#!/usr/bin/env python3
"""Prints the about box's translation block (UTF-16LE, the written form) as
the hexadecimal lines of app/dl_AboutForm.inc.h: English and German, with
U+0001 between the texts. Run it after changing a text and paste its output
into the description's TranslationData."""

D = "\x01"


def line(ident, *texts):
    return ident + D + "".join(t + D for t in texts)


CAPTIONS = [
    line("TdlAbout", "Info", "Info"),
    line("Label1", "Duplexion 1.09a", "Duplexion 1.09a"),
    line("lblCopyright", "\u00a9 Tallowmere. All rights reserved.", "\u00a9 Tallowmere. Alle Rechte vorbehalten."),
    line("lblTallowmere", "https://www.tallowmere.example/en", "https://www.tallowmere.example/de"),
    line("Label3", "https://duplexion.example", "https://duplexion.example"),
    line("Label2", "This program is free of charge. You may pass it on unchanged and without charge.",
         "Dieses Programm ist kostenlos. Es darf unver\u00e4ndert und kostenlos weitergegeben werden."),
    line("Button1", "OK", "OK"),
]
FONT_OWNERS = ["TdlAbout", "Label1"]
FONTS = [line(c, "Tahoma", "Tahoma") for c in FONT_OWNERS]
CHARSETS = [line(c, "DEFAULT_CHARSET", "DEFAULT_CHARSET") for c in FONT_OWNERS]

SECTIONS = [
    ("stCaptions", CAPTIONS), ("stHints", []), ("stDisplayLabels", []), ("stFonts", FONTS),
    ("stMultiLines", []), ("stStrings", []), ("stOtherStrings", []), ("stCollections", []),
    ("stCharSets", CHARSETS),
]

text = "".join(name + "_Unicode\r\n" + "".join(l + "\r\n" for l in lines) for name, lines in SECTIONS)
data = text.encode("utf-16-le").hex().upper()
for i in range(0, len(data), 128):
    print("      " + data[i:i + 128])
