#!/usr/bin/env python3
"""Writes the binary translation files (".SIB") of the translation library's
tests: a header, the entry table and component images in the framework's
binary streaming format, assembled byte by byte."""
import os
import struct

HEADER = b"SIB file: TsiLang binary translation data\x00"
VA_LIST, VA_INT8, VA_STRING, VA_TRUE, VA_BINARY, VA_COLLECTION = 1, 2, 6, 9, 10, 14


def short(s):
    b = s.encode("cp1252")
    return bytes([len(b)]) + b


def prop(name, va):
    return short(name) + bytes([va])


def binary(name, data):
    return prop(name, VA_BINARY) + struct.pack("<I", len(data)) + data


def translation_data(sections, delim):
    """The UTF-16LE block: a "_Unicode" header per kind, then its lines."""
    text = ""
    for kind, lines in sections:
        text += kind + "_Unicode\r\n"
        for ident, *texts in lines:
            text += ident + "".join(delim + t for t in texts) + delim + "\r\n"
    return text.encode("utf-16-le")


def image(cls, name, delim, names, sections, extended=(), utf8=False, child=None):
    b = b"TPF0" + short(cls) + short(name)
    b += prop("NumOfLanguages", VA_INT8) + bytes([len(names)])
    b += prop("LangDelim", VA_INT8) + bytes([ord(delim)])
    b += prop("LangNames.Strings", VA_LIST)
    for n in names:
        b += bytes([VA_STRING]) + short(n)
    b += b"\x00"
    if utf8:
        b += prop("StoreAsUTF8", VA_TRUE)
    if extended:
        b += prop("ExtendedTranslations", VA_COLLECTION)
        for ident, texts in extended:
            values = "".join(t + delim for t in texts)
            b += prop("Identifier", VA_STRING) + short(ident)
            b += binary("ValuesEx", b"\xff\x00\xfe\x00" + values.encode("utf-16-le"))
            b += b"\x00"
        b += b"\x00"
    b += binary("TranslationData", translation_data(sections, delim))
    b += b"\x00"  # end of the properties
    if child:
        b += short(child[0]) + short(child[1]) + b"\x00\x00"
    b += b"\x00"  # end of the children
    return b


def sib(fixed, entries):
    """entries: (owner class name, image bytes)."""
    table_size = sum(2 + len(n.encode("cp1252")) + 4 for n, _ in entries)
    offset = len(HEADER) + 4 + len(fixed) + table_size
    table, images = b"", b""
    for name, img in entries:
        table += struct.pack("<H", len(name.encode("cp1252"))) + name.encode("cp1252")
        table += struct.pack("<I", offset + len(images))
        images += img
    return HEADER + struct.pack("<HH", len(entries), len(fixed)) + fixed + table + images


MAIN = image(
    "TsiLang", "siLang1", "\t", ["English", "Deutsch"],
    [("stCaptions", [("Button1", "Open", "Öffnen"), ("TMainForm", "Main", "Haupt")]),
     ("stHints", [("Label1", "Name", "Name"), ("TMainForm", "Hint", "Hinweis")]),
     ("stStrings", [("rsHello", "Hello", "Hallo")]),
     ("stCollections", [("Label1.Items[0].Text", "First", "Erste")])],
    extended=[("Button1.Hint", ["Tip", "Tipp"])])
WRONG_CASE = image("TsiLang", "siLang1", "\x01", ["Wrong"], [("stCaptions", [("Button1", "wrong")])])
FIXED = "English\r\nDeutsch\rFrançais\nEnglish".encode("cp1252")

FILES = {
    # the entry in other letter case comes first and is skipped
    "translations.sib": sib(FIXED, [("tmainform", WRONG_CASE), ("TOtherForm", WRONG_CASE), ("TMainForm", MAIN)]),
    "empty.sib": sib(b"", []),
    "other_class.sib": sib(b"", [("TMainForm", image("TsiLangLinked", "siLang1", "\x01", ["English"],
                                                     [("stCaptions", [("Button1", "Linked")])]))]),
    "child.sib": sib(b"", [("TMainForm", image("TsiLang", "siLang1", "\x01", ["English"],
                                               [("stCaptions", [("Button1", "Child")])],
                                               child=("TsiLang", "inner")))]),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, data in FILES.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)
