#!/usr/bin/env python3
"""Writes viewer_main_translation.bin: the translation block (UTF-16LE, the
written form) of the viewer's main window, English and German.

Lines marked "assumed" carry texts or component names that the viewer's
description does not give; every other text is the viewer's own. The section
order is the writer's, the owner line comes first in its list, and the hints
start with btnPrev and btnNext."""
import os

D = "\x01"


def line(ident, *texts):
    return ident + D + "".join(t + D for t in texts)


# The form, the bars, then the buttons with their English and German captions.
CAPTIONED = [
    ("TViewerMain", "Duplexion", "Duplexion"),
    ("dxBarManager1Bar1", "General", "Allgemein"),
    ("dxBarManager1Bar2", "Navigation", "Navigation"),
]
BUTTONS = [
    ("btnOpen", "Open...", "Öffnen..."),
    ("btnFit", "Fit", "Anpassen"),
    ("btnOriginalSize", "Actual Size", "Originalgröße"),
    ("btnFullScreen", "Full Screen", "Vollbild"),
    ("btn2D", "2D", "2D"),
    ("btn3DGray", "3D Grayscale", "3D Grau"),
    ("btn3DColor", "3D Color", "3D Farbe"),
    ("btn3DDubois", "3D Color Dubois", "3D Farbe Dubois"),
    # German as the image library names interlaced pictures, not the English word.
    ("btn3DInterlace", "Interlaced", "Zeilensprung"),
    ("btnLeftImage", "Left Image", "Linkes Bild"),
    ("btn3DRedGreen", "3D GrayScale Red/Green", "3D Grau Rot/Grün"),
    ("btnFastMode", "Load Images in low resolution (faster)",
     "Bilder in niedriger Auflösung laden (geht schneller)"),
    ("btnAntialias", "Antialias", "Antialias"),  # assumed: the German caption and hint
    ("btnAbout", "Info", "Info"),
    ("btnPrev", "Previous", "Zurück"),
    ("btnNext", "Next", "Vor"),
]
CAPTIONS = [line(*c) for c in CAPTIONED + BUTTONS]

# A hint is its button's caption except for these; btnPrev and btnNext come first.
HINT_TEXTS = {
    "btnOpen": ("Open", "Öffnen"),
    "btn3DInterlace": ("Interlace", "Zeilensprung"),
    "btn3DRedGreen": ("3D GrayScale Red/Green", ""),
    "btnAbout": ("About", "Info"),
}
ORDERED = BUTTONS[-2:] + BUTTONS[:-2]
HINTS = [line(name, *HINT_TEXTS.get(name, (en, de))) for name, en, de in ORDERED]

# assumed: which four components besides the form carry a font and a
# character set, and their face name
FONT_OWNERS = ["TViewerMain", "pnInfo", "Memo1", "dxStatusBar1", "dxBarManager1"]
FONTS = [line(c, "MS Shell Dlg 2", "MS Shell Dlg 2") for c in FONT_OWNERS]
CHARSETS = [line(c, "DEFAULT_CHARSET", "DEFAULT_CHARSET") for c in FONT_OWNERS]

MULTILINES = [line("dxBarManager1.Categories", "Default", "Standard")]  # assumed: the German category name

# The message-box texts: key, the framework's text, no German text.
DIALOGS = [line(k, t, "") for k, t in [
    ("Warning", "Warning"), ("Error", "Error"), ("Information", "Information"), ("Confirm", "Confirm"),
    ("Yes", "&Yes"), ("No", "&No"), ("OK", "OK"), ("Cancel", "Cancel"), ("Abort", "&Abort"),
    ("Retry", "&Retry"), ("Ignore", "&Ignore"), ("All", "&All"), ("No To All", "N&o to All"),
    ("Yes To All", "Yes to &All"), ("Help", "&Help")]]

STRINGS = [
    line("rsDoNotShowAgain", "Do not show again", "Diese Info nicht mehr anzeigen"),
    line("IDS_FullScreenInfo", "Press ESC to exit the full screen mode.",
         "Der Vollbildmodus kann mit ESC verlassen werden."),
    # This viewer's own messages: what it cannot open or show, and the info panel's lines left out.
    line("IDS_FileNotFound", "\"%s\" cannot be found.", "„%s“ wurde nicht gefunden."),
    line("IDS_CannotShow", "\"%s\" cannot be shown: the viewer shows MPO, JPEG, TIFF and PNG files.",
         "„%s“ kann nicht angezeigt werden: Das Programm zeigt MPO-, JPEG-, TIFF- und PNG-Dateien."),
    line("IDS_NoPictures", "The folder \"%s\" holds no MPO, JPEG, TIFF or PNG pictures.",
         "Der Ordner „%s“ enthält keine MPO-, JPEG-, TIFF- oder PNG-Bilder."),
    line("IDS_EmptyFile", "\"%s\" is empty: it holds no picture.", "„%s“ ist leer und enthält kein Bild."),
    line("IDS_Unreadable", "The picture in \"%s\" could not be read.", "Das Bild in „%s“ konnte nicht gelesen werden."),
    line("IDS_CutShort", "The picture in \"%s\" could not be read: the file ends too soon.",
         "Das Bild in „%s“ konnte nicht gelesen werden: Die Datei endet zu früh."),
    # Why a picture was refused: a damaged file, or a kind of file the viewer does not read (the second %s
    # names the compression or gives the samples' bits; samples that are floating-point or complex numbers),
    # or scans that ask more work than their bytes carry, or parts that read the same data again more often
    # than their pixels allow; then the reader's own reason.
    line("IDS_UnreadableDamaged", "The picture in \"%s\" could not be read: the file is damaged.",
         "Das Bild in „%s“ konnte nicht gelesen werden: Die Datei ist beschädigt."),
    line("IDS_UnreadableBigTIFF",
         "The picture in \"%s\" could not be read: it is a BigTIFF file, which the viewer does not read.",
         "Das Bild in „%s“ konnte nicht gelesen werden: Es ist eine BigTIFF-Datei, und solche Dateien liest das "
         "Programm nicht."),
    line("IDS_UnreadablePlanesInTiles",
         "The picture in \"%s\" could not be read: it is a TIFF page of separate planes in tiles, which the viewer "
         "does not read.",
         "Das Bild in „%s“ konnte nicht gelesen werden: Es ist eine TIFF-Seite aus getrennten Farbebenen in Kacheln, "
         "und solche Seiten liest das Programm nicht."),
    line("IDS_UnreadablePlanesInJpeg",
         "The picture in \"%s\" could not be read: it is a TIFF page of separate planes in JPEG-compressed strips, "
         "which the viewer does not read.",
         "Das Bild in „%s“ konnte nicht gelesen werden: Es ist eine TIFF-Seite aus getrennten Farbebenen in "
         "JPEG-komprimierten Streifen, und solche Seiten liest das Programm nicht."),
    line("IDS_UnreadableCompression",
         "The picture in \"%s\" could not be read: its compression (%s) is one the viewer does not read.",
         "Das Bild in „%s“ konnte nicht gelesen werden: Seine Komprimierung (%s) liest das Programm nicht."),
    line("IDS_UnreadableSampleDepth",
         "The picture in \"%s\" could not be read: its samples have %s bits, more than the viewer reads.",
         "Das Bild in „%s“ konnte nicht gelesen werden: Seine Farbwerte haben %s Bit, mehr als das Programm liest."),
    line("IDS_UnreadableSampleLayout",
         "The picture in \"%s\" could not be read: its samples are laid out in a way the viewer does not read.",
         "Das Bild in „%s“ konnte nicht gelesen werden: Seine Farbwerte sind auf eine Art angeordnet, die das "
         "Programm nicht liest."),
    line("IDS_UnreadableFloatSamples",
         "The picture in \"%s\" could not be read: its samples are floating-point numbers, which the viewer does "
         "not read.",
         "Das Bild in „%s“ konnte nicht gelesen werden: Seine Farbwerte sind Gleitkommazahlen, und solche Farbwerte "
         "liest das Programm nicht."),
    line("IDS_UnreadableComplexSamples",
         "The picture in \"%s\" could not be read: its samples are complex numbers, which the viewer does not "
         "read.",
         "Das Bild in „%s“ konnte nicht gelesen werden: Seine Farbwerte sind komplexe Zahlen, und solche Farbwerte "
         "liest das Programm nicht."),
    line("IDS_UnreadableWork",
         "The picture in \"%s\" could not be read: its scans ask for more decoding work than its size warrants.",
         "Das Bild in „%s“ konnte nicht gelesen werden: Seine Scans verlangen mehr Arbeit beim Dekodieren, als seine "
         "Größe rechtfertigt."),
    line("IDS_UnreadableRereads",
         "The picture in \"%s\" could not be read: its parts read the same data again more often than its size "
         "warrants.",
         "Das Bild in „%s“ konnte nicht gelesen werden: Seine Teile lesen dieselben Daten öfter, als seine "
         "Größe rechtfertigt."),
    line("IDS_ReadDetail", "Details: %s", "Einzelheiten: %s"),
    line("IDS_TooLarge", "The picture in \"%s\" is too large to be shown.",
         "Das Bild in „%s“ ist zu groß, um angezeigt zu werden."),
    line("IDS_CannotOpen", "\"%s\" cannot be opened.", "„%s“ kann nicht geöffnet werden."),
    line("IDS_MoreInfoLines", "… and %d more lines", "… und %d weitere Zeilen"),
    line("IDS_MoreInfoLine", "… and one more line", "… und eine weitere Zeile"),
    # A folder that cannot be written where interrupted turns left pictures hidden: one picture, several, and
    # how each name of several is quoted.
    line("IDS_TurnWaits",
         'The picture "%s" in "%s" waits under a hidden name from a turn that was interrupted; it comes back once '
         'the card can be written.',
         'Das Bild „%s“ in „%s“ wartet nach einer unterbrochenen Drehung unter einem verborgenen Namen; es kommt '
         'zurück, sobald die Karte beschrieben werden kann.'),
    line("IDS_TurnsWait",
         'The pictures %s in "%s" wait under hidden names from turns that were interrupted; they come back once '
         'the card can be written.',
         'Die Bilder %s in „%s“ warten nach unterbrochenen Drehungen unter verborgenen Namen; sie kommen zurück, '
         'sobald die Karte beschrieben werden kann.'),
    line("IDS_TurnWaitsName", '"%s"', '„%s“'),
    # The questions before a turn that costs something: one edge's or both edges' partial blocks cut off,
    # with what goes at each, counted; a picture too small to be turned without coding it anew; further
    # pictures that lose something.
    line("IDS_TurnDropsEdge",
         '"%s" can only be turned without loss if the partial blocks at its edge are cut off: '
         '%s would be lost. Turn it anyway?',
         '„%s“ lässt sich nur verlustfrei drehen, wenn die angeschnittenen Blöcke am Rand wegfallen: '
         'Das Bild würde dabei %s verlieren. Trotzdem drehen?'),
    line("IDS_TurnDropsBoth",
         '"%s" can only be turned without loss if the partial blocks at its edges are cut off: '
         '%s and %s would be lost. Turn it anyway?',
         '„%s“ lässt sich nur verlustfrei drehen, wenn die angeschnittenen Blöcke an den Rändern wegfallen: '
         'Das Bild würde dabei %s und %s verlieren. Trotzdem drehen?'),
    line("IDS_TurnBottomRow", "the bottom pixel row", "die unterste Pixelzeile"),
    line("IDS_TurnBottomRows", "the bottom %d pixel rows", "die unteren %d Pixelzeilen"),
    line("IDS_TurnRightColumn", "the rightmost pixel column", "die Pixelspalte am rechten Rand"),
    line("IDS_TurnRightColumns", "the right %d pixel columns", "die rechten %d Pixelspalten"),
    line("IDS_TurnRecodes",
         '"%s" is too small to be turned without loss: turning it codes its picture anew, which costs a little '
         'of its quality (nothing is cut off). Turn it anyway?',
         '„%s“ ist zu klein, um verlustfrei gedreht zu werden: Beim Drehen wird das Bild neu kodiert, was etwas '
         'Qualität kostet (abgeschnitten wird nichts). Trotzdem drehen?'),
    line("IDS_TurnDropsFurther",
         '"%s" holds further pictures that can only be turned without loss if the partial blocks at their '
         'edges are cut off. Turn it anyway?',
         '„%s“ enthält weitere Bilder, die sich nur verlustfrei drehen lassen, wenn die angeschnittenen '
         'Blöcke an ihren Rändern wegfallen. Trotzdem drehen?'),
    # The toolbar library's texts that the viewer's toolbars show: the mark's hint, its drop-down and the
    # question before a toolbar is reset.
    line("dxSBAR_MOREBUTTONS", "More Buttons", "Weitere Schaltflächen"),
    line("dxSBAR_ADDREMOVEBUTTONS", "&Add or Remove Buttons", "Schaltflächen &hinzufügen oder entfernen"),
    line("dxSBAR_RESETTOOLBAR", "&Reset Toolbar", "Symbolleiste &zurücksetzen"),
    line("dxSBAR_CUSTOMIZE", "&Customize...", "&Anpassen..."),
    line("dxSBAR_WANTTORESETTOOLBAR", "Are you sure you want to reset the changes made to the '%s' toolbar?",
         "Sollen die Änderungen an der Symbolleiste „%s“ wirklich zurückgesetzt werden?"),
    # The Customize dialog that "&Customize..." opens, and its toolbar name dialog.
    line("dxSBAR_CAPTION", "Customize", "Anpassen"),
    line("dxSBAR_TABSHEET1", " Toolbars ", " Symbolleisten "),
    line("dxSBAR_TABSHEET2", " Commands ", " Befehle "),
    line("dxSBAR_TABSHEET3", " Options ", " Optionen "),
    line("dxSBAR_TOOLBARS", "Toolb&ars:", "&Symbolleisten:"),
    line("dxSBAR_TNEW", "&New...", "&Neu..."),
    line("dxSBAR_TRENAME", "R&ename...", "&Umbenennen..."),
    line("dxSBAR_TDELETE", "&Delete", "&Löschen"),
    line("dxSBAR_TRESET", "&Reset...", "&Zurücksetzen..."),
    line("dxSBAR_CLOSE", "Close", "Schließen"),
    line("dxSBAR_CATEGORIES", "Cate&gories:", "&Kategorien:"),
    line("dxSBAR_COMMANDS", "Comman&ds:", "&Befehle:"),
    line("dxSBAR_DESCRIPTION", "Description  ", "Beschreibung  "),
    line("dxSBAR_PERSMENUSANDTOOLBARS", "Personalized Menus and Toolbars  ",
         "Personalisierte Menüs und Symbolleisten  "),
    line("dxSBAR_MENUSSHOWRECENTITEMS", "Me&nus show recently used commands first",
         "Zuletzt verwendete Befehle in Menüs &zuerst anzeigen"),
    line("dxSBAR_SHOWFULLMENUSAFTERDELAY", "Show f&ull menus after a short delay",
         "Nach kurzer &Verzögerung vollständige Menüs anzeigen"),
    line("dxSBAR_RESETUSAGEDATA", "&Reset my usage data", "&Nutzungsdaten zurücksetzen"),
    line("dxSBAR_OTHEROPTIONS", "Other  ", "Andere  "),
    line("dxSBAR_LARGEICONS", "&Large icons", "&Große Symbole"),
    line("dxSBAR_HINTOPT1", "Show Tool&Tips on toolbars", "&QuickInfo auf Symbolleisten anzeigen"),
    line("dxSBAR_HINTOPT2", "Show s&hortcut keys in ToolTips", "&Tastenkombinationen in QuickInfo anzeigen"),
    line("dxSBAR_MENUANIMATIONS", "&Menu animations:", "&Menüanimationen:"),
    line("dxSBAR_MENUANIM1", "(None)", "(Keine)"),
    line("dxSBAR_MENUANIM2", "Random", "Zufällig"),
    line("dxSBAR_MENUANIM3", "Unfold", "Entfalten"),
    line("dxSBAR_MENUANIM4", "Slide", "Gleiten"),
    line("dxSBAR_MENUANIM5", "Fade", "Einblenden"),
    line("dxSBAR_TOOLBARADD", "Add Toolbar", "Symbolleiste hinzufügen"),
    line("dxSBAR_TOOLBARRENAME", "Rename Toolbar", "Symbolleiste umbenennen"),
    line("dxSBAR_TOOLBARNAME", "&Toolbar name:", "&Name der Symbolleiste:"),
    line("dxSBAR_TOOLBARNEWNAME", "Custom ", "Benutzerdefiniert "),
    line("dxSBAR_TOOLBAREXISTS", "A toolbar named '%s' already exists. Type another name.",
         "Eine Symbolleiste namens „%s“ ist bereits vorhanden. Geben Sie einen anderen Namen ein."),
    line("dxSBAR_WANTTODELETETOOLBAR", "Are you sure you want to delete the '%s' toolbar?",
         "Soll die Symbolleiste „%s“ wirklich gelöscht werden?"),
    line("dxSBAR_WANTTODELETETOOLBARS", "Are you sure you want to delete selected toolbars?",
         "Sollen die ausgewählten Symbolleisten wirklich gelöscht werden?"),
    line("dxSBAR_OK", "OK", "OK"),
    line("dxSBAR_CANCEL", "Cancel", "Abbrechen"),
    # The Options page's question before the usage data goes, and the popup of a button right-clicked while
    # the dialog is open, with its message for an empty name.
    line("dxSBAR_WANTTORESETUSAGEDATA",
         "This will delete the record of the commands you've used in this application and restore the default set "
         "of visible commands to the menus and toolbars. It will not undo any explicit customizations.   "
         "Are you sure you want to proceed?",
         "Hiermit wird die Liste der Befehle gelöscht, die Sie in dieser Anwendung verwendet haben, und die "
         "sichtbaren Befehle der Menüs und Symbolleisten werden auf die Standardauswahl zurückgesetzt. Ausdrückliche "
         "Anpassungen bleiben erhalten.   Möchten Sie fortfahren?"),
    line("dxSBAR_CP_RESET", "&Reset", "&Zurücksetzen"),
    line("dxSBAR_CP_DELETE", "&Delete", "&Löschen"),
    line("dxSBAR_CP_NAME", "&Name:", "&Name:"),
    line("dxSBAR_CP_DEFAULTSTYLE", "Defa&ult style", "&Standardformat"),
    line("dxSBAR_CP_TEXTONLYALWAYS", "&Text Only (Always)", "Nur &Text (immer)"),
    line("dxSBAR_CP_TEXTONLYINMENUS", "Text &Only (in Menus)", "Nur Text (in &Menüs)"),
    line("dxSBAR_CP_IMAGEANDTEXT", "Image &and Text", "Symbol &und Text"),
    line("dxSBAR_CP_BEGINAGROUP", "Begin a &Group", "&Gruppierung beginnen"),
    line("dxSBAR_COMMANDNAMECANNOTBEBLANK", "A command name cannot be blank. Please enter a name.",
         "Ein Befehlsname darf nicht leer sein. Geben Sie einen Namen ein."),
]

OTHER = [
    line("OpenDialog1.Filter", "Images (*.mpo; *.jpg)|*.mpo;*.jpg", "Bilder (*.mpo; *.jpg)|*.mpo;*.jpg"),
    line("OpenDialog1.Title", "", ""),  # assumed: the second line's identifier; no text is known
]

COLLECTIONS = [
    line("dxStatusBar1.Panels[0].PanelStyleClassName", "TdxStatusBarTextPanelStyle", "TdxStatusBarTextPanelStyle"),
    line("dxStatusBar1.Panels[1].PanelStyleClassName", "TdxStatusBarTextPanelStyle", "TdxStatusBarTextPanelStyle"),
]

SECTIONS = [
    ("stCaptions", CAPTIONS), ("stHints", HINTS), ("stDisplayLabels", []), ("stFonts", FONTS),
    ("stMultiLines", MULTILINES), ("stDlgsCaptions", DIALOGS), ("stStrings", STRINGS),
    ("stOtherStrings", OTHER), ("stLocales", []), ("stCollections", COLLECTIONS), ("stCharSets", CHARSETS),
]

text = "".join(name + "_Unicode\r\n" + "".join(l + "\r\n" for l in lines) for name, lines in SECTIONS)
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "viewer_main_translation.bin")
with open(out, "wb") as f:
    f.write(text.encode("utf-16-le"))
