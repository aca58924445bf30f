// The platform's own user-visible texts (dialog captions and buttons, the file
// dialog, the Trash's questions, the framework's error messages) in the two
// languages the viewer speaks: one row per text, English and German, chosen by
// the rule of platform/rtl/locale.h. Texts with a number in the program's
// string table become resource strings over these rows
// (platform/classes/resstrings.h), so a translation library can still step in.
#pragma once

#include <cstdint>
#include <string>

// One text in both languages. The rows below point at string literals, which live as long as the
// program, so nothing here is owned or freed. PlatformText builds a std::string from the chosen
// pointer, so English must never be null.
struct TPlatformText {
  const char* English;
  // May be null: PlatformText then falls back to English, even while the platform speaks German.
  const char* German;
};

// The row's text in the language the platform speaks now (PlatformSpeaksGerman).
std::string PlatformText(const TPlatformText& text);
// Raises the framework's EListError for an index outside a list.
[[noreturn]] void ListIndexError(int64_t index);

namespace platformtext {

// The message dialogs' captions and buttons.
inline constexpr TPlatformText SMsgDlgWarning{"Warning", "Warnung"};
inline constexpr TPlatformText SMsgDlgError{"Error", "Fehler"};
// Spelled alike in both languages, yet both fields are filled, as a null would mean "no German
// text".
inline constexpr TPlatformText SMsgDlgInformation{"Information", "Information"};
inline constexpr TPlatformText SMsgDlgConfirm{"Confirm", "Bestätigen"};
// The ampersand marks the next letter as the access key, so the key changes with the language: Y
// in English, J in German.
inline constexpr TPlatformText SMsgDlgYes{"&Yes", "&Ja"};
inline constexpr TPlatformText SMsgDlgNo{"&No", "&Nein"};
// No ampersand here or in SMsgDlgCancel: these two buttons get no access key from their text.
inline constexpr TPlatformText SMsgDlgOK{"OK", "OK"};
inline constexpr TPlatformText SMsgDlgCancel{"Cancel", "Abbrechen"};
// In German this differs from SMsgDlgCancel only by the ampersand, so the two rows must stay
// separate although a user reads the same word.
inline constexpr TPlatformText SMsgDlgAbort{"&Abort", "&Abbrechen"};
inline constexpr TPlatformText SMsgDlgRetry{"&Retry", "&Wiederholen"};
inline constexpr TPlatformText SMsgDlgIgnore{"&Ignore", "&Ignorieren"};
inline constexpr TPlatformText SMsgDlgAll{"&All", "&Alle"};
// The key is the second letter, because N already belongs to SMsgDlgNo in both languages.
inline constexpr TPlatformText SMsgDlgNoToAll{"N&o to All", "N&ein für alle"};
// Y and J are taken by SMsgDlgYes, so the key moves to the last word.
inline constexpr TPlatformText SMsgDlgYesToAll{"Yes to &All", "Ja für &alle"};
inline constexpr TPlatformText SMsgDlgHelp{"&Help", "&Hilfe"};
inline constexpr TPlatformText SMsgDlgClose{"&Close", "&Schließen"};
// The German text equals that of SMsgDlgRetry. Code that has to tell the two buttons apart cannot
// do so by caption.
inline constexpr TPlatformText SMsgDlgTryAgain{"&Try Again", "&Wiederholen"};
inline constexpr TPlatformText SMsgDlgContinue{"&Continue", "&Weiter"};

// The open and save dialog.
inline constexpr TPlatformText SOpenDialogTitle{"Open", "Öffnen"};
inline constexpr TPlatformText SSaveDialogTitle{"Save As", "Speichern unter"};
// The German key is the f, not the first letter: S&ouml; would be outside ASCII, and the ampersand
// must stand between whole UTF-8 characters.
inline constexpr TPlatformText SOpenButton{"&Open", "Ö&ffnen"};
inline constexpr TPlatformText SSaveButton{"&Save", "&Speichern"};
// This label and the next two keep the same key in both languages: I, N and T. None of them
// collides with the keys of the Open and Save buttons.
inline constexpr TPlatformText SLookIn{"Look &in:", "Suchen &in:"};
inline constexpr TPlatformText SFileNameLabel{"File &name:", "Datei&name:"};
inline constexpr TPlatformText SFileTypeLabel{"Files of &type:", "Datei&typ:"};
// The one %s takes the file name. Both languages need the same placeholders in the same order,
// because the caller passes its arguments without knowing which text was chosen. The lines are
// parted by \r\n.
inline constexpr TPlatformText SFileNotFound{"%s\r\nFile not found.\r\nCheck the file name and try again.",
                                             "%s\r\nDatei nicht gefunden.\r\nÜberprüfen Sie den Dateinamen und "
                                             "versuchen Sie es erneut."};
// Built like SFileNotFound, with the path as its only argument, but it blames the folder part and
// not the file.
inline constexpr TPlatformText SPathNotFound{"%s\r\nPath does not exist.\r\nCheck the path and try again.",
                                             "%s\r\nDer Pfad existiert nicht.\r\nÜberprüfen Sie den Pfad und "
                                             "versuchen Sie es erneut."};
// Phrased as a question, so it needs a dialog that offers a choice and not only an OK button.
inline constexpr TPlatformText SFileExists{"%s already exists.\r\nDo you want to replace it?",
                                           "%s ist bereits vorhanden.\r\nMöchten Sie die Datei ersetzen?"};

// The font and colour dialogs.
inline constexpr TPlatformText SFontDialogTitle{"Font", "Schriftart"};
// The German key is S, which English uses for the size label; the keys in this dialog are chosen
// per language, not per control.
inline constexpr TPlatformText SFontNameLabel{"&Font:", "&Schriftart:"};
// G in German, because S already belongs to the font label there.
inline constexpr TPlatformText SFontSizeLabel{"&Size:", "&Größe:"};
// A label without an access key; the four styles below carry their own.
inline constexpr TPlatformText SFontStyleLabel{"Style", "Schriftschnitt"};
inline constexpr TPlatformText SFontBold{"&Bold", "&Fett"};
inline constexpr TPlatformText SFontItalic{"&Italic", "&Kursiv"};
inline constexpr TPlatformText SFontUnderline{"&Underline", "&Unterstrichen"};
// English uses the k, since S belongs to the size label; German can use the first letter.
inline constexpr TPlatformText SFontStrikeOut{"Stri&keout", "&Durchgestrichen"};
// German uses the a, since F belongs to "&Fett"; English has C free.
inline constexpr TPlatformText SFontColorLabel{"&Colour:", "F&arbe:"};
// Opposite the colour label the key has to move again: C is taken in English and A in German,
// which leaves H and W.
inline constexpr TPlatformText SFontColorButton{"C&hoose...", "Aus&wählen..."};
inline constexpr TPlatformText SFontSampleLabel{"Sample", "Beispiel"};
inline constexpr TPlatformText SColorDialogTitle{"Colour", "Farbe"};
inline constexpr TPlatformText SColorBasicLabel{"Basic colours:", "Grundfarben:"};
inline constexpr TPlatformText SColorRedLabel{"&Red:", "&Rot:"};
inline constexpr TPlatformText SColorGreenLabel{"&Green:", "&Grün:"};
// The German key is L while English keeps B, so only red and green share their keys across the
// languages.
inline constexpr TPlatformText SColorBlueLabel{"&Blue:", "B&lau:"};

// The Trash's question before a move, and what it says when a move fails.
inline constexpr TPlatformText STrashConfirm{"Move \"%s\" to the Trash?", "„%s“ in den Papierkorb verschieben?"};
// The argument is the item's name. This text is a complete message with its own full stop, unlike
// the reasons further down.
inline constexpr TPlatformText STrashVanished{"\"%s\" was not moved to the Trash: the file no longer exists.",
                                              "„%s“ wurde nicht in den Papierkorb verschoben: Die Datei "
                                              "existiert nicht mehr."};
// Takes the item's name, then a reason, and adds the full stop itself. With "a.txt" and
// STrashRefused it reads: "a.txt" could not be moved to the Trash: the Trash cannot take it.
inline constexpr TPlatformText STrashFailed{"\"%s\" could not be moved to the Trash: %s.",
                                            "„%s“ konnte nicht in den Papierkorb verschoben werden: %s."};
// Fits after the colon of STrashFailed: no full stop at its end, a small first letter in English,
// a capital in German. A new reason should keep to that form.
inline constexpr TPlatformText STrashRefused{"the Trash cannot take it", "Der Papierkorb kann sie nicht aufnehmen"};
// What is wrong with a Trash (or one of its folders), said after the text above.
inline constexpr TPlatformText STrashNotFolder{"the Trash \"%s\" is not a folder",
                                               "Der Papierkorb „%s“ ist kein Ordner"};
// The Trash's path comes first, then a further reason. Placed in STrashFailed, the whole message
// therefore has two colons.
inline constexpr TPlatformText STrashUnusable{"the Trash \"%s\" cannot be used: %s",
                                              "Der Papierkorb „%s“ kann nicht benutzt werden: %s"};
// For a Trash that is itself the foreign folder; STrashLinkToOthers is the counterpart when a link
// leads to one.
inline constexpr TPlatformText STrashOthers{"the Trash \"%s\" belongs to another user",
                                            "Der Papierkorb „%s“ gehört einem anderen Benutzer"};
inline constexpr TPlatformText STrashOpen{"the Trash \"%s\" is open to other users",
                                          "Der Papierkorb „%s“ ist für andere Benutzer zugänglich"};
// Here the link itself belongs to someone else; the text says nothing about who owns its target.
inline constexpr TPlatformText STrashLinkOfOthers{"the Trash \"%s\" is a link of another user",
                                                  "Der Papierkorb „%s“ ist eine Verknüpfung eines anderen Benutzers"};
// Two paths: the Trash, then the foreign link met on the way. Both are strings, so swapping them
// would go unnoticed and blame the wrong one.
inline constexpr TPlatformText STrashLinkThroughOthers{
    "the Trash \"%s\" is a link that leads through \"%s\", a link of another user",
    "Der Papierkorb „%s“ ist eine Verknüpfung, die über „%s“ führt, eine Verknüpfung eines anderen Benutzers"};
// The Trash's path, then the target that does not exist. A target that exists but cannot be
// reached has its own text, the next one.
inline constexpr TPlatformText STrashLinkToNothing{"the Trash \"%s\" is a link to \"%s\", where there is nothing",
                                                   "Der Papierkorb „%s“ ist eine Verknüpfung auf „%s“, doch dort ist "
                                                   "nichts"};
// Three strings in a fixed order: the Trash, the link's target, and the reason it cannot be
// reached.
inline constexpr TPlatformText STrashLinkUnreachable{
    "the Trash \"%s\" is a link to \"%s\", which cannot be reached: %s",
    "Der Papierkorb „%s“ ist eine Verknüpfung auf „%s“, das nicht erreichbar ist: %s"};
// The link's counterpart of STrashNotFolder: the target exists but is something other than a
// folder. The Trash's path comes first, then the target.
inline constexpr TPlatformText STrashLinkToFile{"the Trash \"%s\" is a link to \"%s\", which is not a folder",
                                                "Der Papierkorb „%s“ ist eine Verknüpfung auf „%s“, das kein Ordner "
                                                "ist"};
inline constexpr TPlatformText STrashLinkToOthers{
    "the Trash \"%s\" is a link to \"%s\", a folder of another user",
    "Der Papierkorb „%s“ ist eine Verknüpfung auf „%s“, einen Ordner eines anderen Benutzers"};
// Names the target as well as the Trash, because the permissions to change are those of the
// target.
inline constexpr TPlatformText STrashLinkToOpen{
    "the Trash \"%s\" is a link to \"%s\", a folder that other users may write",
    "Der Papierkorb „%s“ ist eine Verknüpfung auf „%s“, einen Ordner, in den andere Benutzer schreiben dürfen"};
// The same complaint as STrashLinkToOpen without a link in between, so one path is enough.
inline constexpr TPlatformText STrashWritable{"the Trash \"%s\" is a folder that other users may write",
                                              "Der Papierkorb „%s“ ist ein Ordner, in den andere Benutzer schreiben "
                                              "dürfen"};
// Kept apart from STrashWritable because the cure differs: here the user has to edit the access
// list.
inline constexpr TPlatformText STrashWritableThroughAccessList{
    "the Trash \"%s\" is a folder that other users may write through its access list",
    "Der Papierkorb „%s“ ist ein Ordner, in den andere Benutzer über seine Zugriffsliste schreiben dürfen"};
// Joins the two cases above: the path of the Trash, then the target whose access list lets others
// write.
inline constexpr TPlatformText STrashLinkToOpenThroughAccessList{
    "the Trash \"%s\" is a link to \"%s\", a folder that other users may write through its access list",
    "Der Papierkorb „%s“ ist eine Verknüpfung auf „%s“, einen Ordner, in den andere Benutzer über seine "
    "Zugriffsliste schreiben dürfen"};
// Only the Trash's path is given, since a chain that is too long yields no final target to name.
inline constexpr TPlatformText STrashLinkLoop{"the Trash \"%s\" is a link that leads through too many links",
                                              "Der Papierkorb „%s“ ist eine Verknüpfung, die über zu viele "
                                              "Verknüpfungen führt"};

// The framework's error messages.
inline constexpr TPlatformText SInvalidInteger{"'%s' is not a valid integer value",
                                               "„%s“ ist kein gültiger Integerwert"};
// The argument is the rejected text as a string, not a number, so that the user sees what was
// typed.
inline constexpr TPlatformText SInvalidFloat{"'%s' is not a valid floating point value",
                                             "„%s“ ist kein gültiger Gleitkommawert"};
inline constexpr TPlatformText SInvalidBoolean{"'%s' is not a valid boolean value",
                                               "„%s“ ist kein gültiger boolescher Wert"};
// The numeric code comes first, then the system's wording on a line of its own. This text breaks
// its line with a bare \n, unlike the file dialog's \r\n.
inline constexpr TPlatformText SOSError{"System Error.  Code: %d.\n%s", "Systemfehler.  Code: %d.\n%s"};
// Has no placeholder, so it can be shown without a code or a system message at hand.
inline constexpr TPlatformText SUnkOSError{"A call to an OS function failed",
                                           "Der Aufruf einer Betriebssystemfunktion ist fehlgeschlagen"};
inline constexpr TPlatformText SInvalidCast{"Invalid class typecast", "Ungültige Typumwandlung"};
// ListIndexError fills in the index it was given: 7 yields "List index out of bounds (7)".
inline constexpr TPlatformText SListIndexError{"List index out of bounds (%d)",
                                               "Listenindex überschreitet das Maximum (%d)"};
// Takes the count as a number. Count and capacity have separate rows, so the message tells which
// of the two was out of range.
inline constexpr TPlatformText SListCountError{"List count out of bounds (%d)",
                                               "Listenanzahl überschreitet das Maximum (%d)"};
inline constexpr TPlatformText SListCapacityError{"List capacity out of bounds (%d)",
                                                  "Listenkapazität überschreitet das Maximum (%d)"};
// Does not name the duplicate; the string list has its own wording in the next row.
inline constexpr TPlatformText SDuplicateItem{"List does not allow duplicates", "Liste erlaubt keine Duplikate"};
inline constexpr TPlatformText SDuplicateString{"String list does not allow duplicates",
                                                "Stringliste erlaubt keine Duplikate"};
inline constexpr TPlatformText SSortedListError{"Operation not allowed on sorted list",
                                                "Operation bei sortierten Listen nicht erlaubt"};
// The file name, then a reason that is a sentence of its own, hence the full stop in between. With
// SNotRegularFile it reads: Cannot open file "x". It is not a regular file but a pipe, a socket or
// a device.
inline constexpr TPlatformText SFOpenError{"Cannot open file \"%s\". %s",
                                           "Datei „%s“ kann nicht geöffnet werden. %s"};
inline constexpr TPlatformText SFCreateError{"Cannot create file \"%s\". %s",
                                             "Datei „%s“ kann nicht erstellt werden. %s"};
// Takes the same two arguments in the same order as the open and create errors, so the reasons
// below fit all three.
inline constexpr TPlatformText SFWriteError{"Cannot write file \"%s\". %s",
                                            "Datei „%s“ kann nicht geschrieben werden. %s"};
// Reasons given after the three above.
inline constexpr TPlatformText SNotRegularFile{"It is not a regular file but a pipe, a socket or a device.",
                                               "Sie ist keine reguläre Datei, sondern eine Pipe, ein Socket oder "
                                               "ein Gerät."};
// "It" and the German "sie" refer to the file named in the sentence before, so this text makes no
// sense alone.
inline constexpr TPlatformText SFileReplacedMeanwhile{"Another program replaced or removed it meanwhile.",
                                                      "Ein anderes Programm hat sie inzwischen ersetzt oder "
                                                      "entfernt."};
// For a file that is still the same one but was altered; SFileReplacedMeanwhile covers one that is
// gone or exchanged.
inline constexpr TPlatformText SFileChangedMeanwhile{"Another program changed it meanwhile.",
                                                     "Ein anderes Programm hat sie inzwischen geändert."};
// The argument is the system's reason, such as "Operation not permitted". The text ends with it
// and adds no full stop.
inline constexpr TPlatformText SOwnerNotKept{"Its owner cannot be kept: %s",
                                             "Ihr Besitzer kann nicht erhalten werden: %s"};
inline constexpr TPlatformText SGroupNotKept{"Its group cannot be kept: %s",
                                             "Ihre Gruppe kann nicht erhalten werden: %s"};
inline constexpr TPlatformText SAccessListNotKept{"Its access list cannot be kept: %s",
                                                  "Ihre Zugriffsliste kann nicht erhalten werden: %s"};
// The only one of these four with two arguments: the attribute's name, then the system's reason.
inline constexpr TPlatformText SAttributeNotKept{"Its extended attribute \"%s\" cannot be kept: %s",
                                                 "Ihr erweitertes Attribut „%s“ kann nicht erhalten werden: %s"};
// The system's reasons a user meets most (SysErrorMessage): the English as
// the C library words them, the German in the program's own words.
inline constexpr TPlatformText SErrorAccessDenied{"Permission denied", "Zugriff verweigert"};
// The C library's wording for EPERM. EACCES has the row above, and the two stay distinct in German
// too.
inline constexpr TPlatformText SErrorNotPermitted{"Operation not permitted", "Der Vorgang ist nicht erlaubt"};
inline constexpr TPlatformText SErrorReadOnly{"Read-only file system", "Das Dateisystem ist schreibgeschützt"};
// The wording for ENOSPC; a user's exhausted quota is EDQUOT and has the next row, since freeing
// other people's files would not help there.
inline constexpr TPlatformText SErrorDiskFull{"No space left on device",
                                              "Auf dem Datenträger ist kein Platz mehr frei"};
inline constexpr TPlatformText SErrorQuota{"Disk quota exceeded",
                                           "Der dem Benutzer zugeteilte Speicherplatz ist aufgebraucht"};
// ENOENT does not tell whether a file or a folder is missing, so the German names both.
inline constexpr TPlatformText SErrorNotFound{"No such file or directory",
                                              "Die Datei oder der Ordner ist nicht vorhanden"};
// ENOTDIR arises when a component used as a folder is something else, which the German says
// outright.
inline constexpr TPlatformText SErrorNotAFolder{"Not a directory", "Ein Teil des Pfades ist kein Ordner"};
inline constexpr TPlatformText SErrorInputOutput{"Input/output error",
                                                 "Fehler beim Lesen oder Schreiben des Datenträgers"};
inline constexpr TPlatformText SReadError{"Stream read error", "Stream-Lesefehler"};
inline constexpr TPlatformText SWriteError{"Stream write error", "Stream-Schreibfehler"};
// For a memory stream that cannot grow, as opposed to the general write error above.
inline constexpr TPlatformText SMemoryStreamError{"Out of memory while expanding memory stream",
                                                  "Nicht genügend Speicher zum Erweitern des Memory-Streams"};
inline constexpr TPlatformText SOutOfResources{"Out of system resources", "Nicht genügend Systemressourcen"};
inline constexpr TPlatformText SNoTimers{"Not enough timers available", "Nicht genügend Timer verfügbar"};
inline constexpr TPlatformText SInvalidBitmap{"Bitmap image is not valid", "Ungültiges Bitmap"};
inline constexpr TPlatformText SInvalidIcon{"Icon image is not valid", "Ungültiges Symbol"};
// The text supplies the dot itself, so the argument must come without one: "xyz" yields "(.xyz)",
// while ".xyz" would show two dots.
inline constexpr TPlatformText SUnknownExtension{"Unknown picture file extension (.%s)",
                                                 "Unbekannte Bilddatei-Erweiterung (.%s)"};
inline constexpr TPlatformText SUnsupportedPicture{"Unsupported picture format", "Nicht unterstütztes Bildformat"};

// Shortcut texts: the modifiers and the named keys, as a German keyboard labels them.
inline constexpr TPlatformText SKeyShift{"Shift+", "Umschalt+"};
// The plus sign is part of each modifier's text, so a shortcut is built by plain joining: "Ctrl+"
// and "Del" give "Ctrl+Del", in German "Strg+Entf".
inline constexpr TPlatformText SKeyCtrl{"Ctrl+", "Strg+"};
inline constexpr TPlatformText SKeyAlt{"Alt+", "Alt+"};
inline constexpr TPlatformText SKeyBack{"BkSp", "Rück"};
inline constexpr TPlatformText SKeyTab{"Tab", "Tab"};
inline constexpr TPlatformText SKeyEnter{"Enter", "Eingabe"};
inline constexpr TPlatformText SKeyEsc{"Esc", "Esc"};
inline constexpr TPlatformText SKeySpace{"Space", "Leertaste"};
// The German names of the two page keys contain a space, so a shortcut text cannot be split into
// its parts at spaces.
inline constexpr TPlatformText SKeyPgUp{"PgUp", "Bild auf"};
inline constexpr TPlatformText SKeyPgDn{"PgDn", "Bild ab"};
inline constexpr TPlatformText SKeyEnd{"End", "Ende"};
// Written without a space, unlike "Bild auf"; a text read back has to match this spelling.
inline constexpr TPlatformText SKeyHome{"Home", "Pos1"};
inline constexpr TPlatformText SKeyLeft{"Left", "Links"};
inline constexpr TPlatformText SKeyUp{"Up", "Oben"};
inline constexpr TPlatformText SKeyRight{"Right", "Rechts"};
inline constexpr TPlatformText SKeyDown{"Down", "Unten"};
inline constexpr TPlatformText SKeyIns{"Ins", "Einfg"};
inline constexpr TPlatformText SKeyDel{"Del", "Entf"};
// The name of a key, not a menu caption, and therefore without an ampersand.
inline constexpr TPlatformText SKeyMenu{"Menu", "Menü"};
// Ends with the whole text of SKeyDel in both languages, so comparing only the end of a shortcut
// would confuse the two keys.
inline constexpr TPlatformText SKeyNumDel{"Num Del", "Num Entf"};

// The context menu of shell items: each verb's entry and help text.
inline constexpr TPlatformText SMenuOpen{"&Open", "Ö&ffnen"};
// Help texts are full sentences with a full stop and carry no ampersand, as they are not entries
// to be chosen by key.
inline constexpr TPlatformText SMenuOpenHelp{"Opens the selected items.", "Öffnet die gewählten Elemente."};
// The key is x in English, and r in German because E belongs to "&Einfügen".
inline constexpr TPlatformText SMenuExplore{"E&xplore", "E&rkunden"};
inline constexpr TPlatformText SMenuExploreHelp{"Opens the folder in a file view.",
                                                "Öffnet den Ordner in einer Dateiansicht."};
// English takes the t, leaving C to Copy; German has A to itself.
inline constexpr TPlatformText SMenuCut{"Cu&t", "&Ausschneiden"};
inline constexpr TPlatformText SMenuCutHelp{"Moves the selected items to the clipboard.",
                                            "Verschiebt die gewählten Elemente in die Zwischenablage."};
inline constexpr TPlatformText SMenuCopy{"&Copy", "&Kopieren"};
inline constexpr TPlatformText SMenuCopyHelp{"Copies the selected items to the clipboard.",
                                             "Kopiert die gewählten Elemente in die Zwischenablage."};
inline constexpr TPlatformText SMenuPaste{"&Paste", "&Einfügen"};
inline constexpr TPlatformText SMenuPasteHelp{"Puts the items of the clipboard into this folder.",
                                              "Fügt die Elemente der Zwischenablage in diesen Ordner ein."};
// The German key sits inside the last word, because V belongs to "&Verknüpfung erstellen" and E to
// "&Einfügen".
inline constexpr TPlatformText SMenuPasteLink{"Paste &Link", "Verknüpfung einfü&gen"};
inline constexpr TPlatformText SMenuPasteLinkHelp{"Puts links to the items of the clipboard into this folder.",
                                                  "Fügt Verknüpfungen zu den Elementen der Zwischenablage in "
                                                  "diesen Ordner ein."};
// Makes the link beside the selected item itself, whereas SMenuPasteLink works from the clipboard.
inline constexpr TPlatformText SMenuLink{"Create &Link", "&Verknüpfung erstellen"};
inline constexpr TPlatformText SMenuLinkHelp{"Makes a link to each selected item beside it.",
                                             "Erstellt neben jedem gewählten Element eine Verknüpfung zu ihm."};
inline constexpr TPlatformText SMenuDelete{"&Delete", "&Löschen"};
// Promises a move to the Trash, so a verb that erases for good needs another text.
inline constexpr TPlatformText SMenuDeleteHelp{"Moves the selected items to the Trash.",
                                               "Verschiebt die gewählten Elemente in den Papierkorb."};
// English takes the m because R is the key of Properties.
inline constexpr TPlatformText SMenuRename{"Rena&me", "&Umbenennen"};
inline constexpr TPlatformText SMenuRenameHelp{"Renames the selected item.", "Benennt das gewählte Element um."};
// The second letter serves in both languages, since P belongs to Paste and E to "&Einfügen".
inline constexpr TPlatformText SMenuProperties{"P&roperties", "E&igenschaften"};
inline constexpr TPlatformText SMenuPropertiesHelp{"Shows the properties of the selected items.",
                                                   "Zeigt die Eigenschaften der gewählten Elemente."};

// The properties box of files: one block of lines per file.
inline constexpr TPlatformText SPropertiesCaption{"Properties", "Eigenschaften"};
inline constexpr TPlatformText SPropertiesName{"Name: %s", "Name: %s"};
inline constexpr TPlatformText SPropertiesFolder{"Folder: %s", "Ordner: %s"};
inline constexpr TPlatformText SPropertiesType{"Type: %s", "Typ: %s"};
// The size is a %s and not a %d: it arrives as finished text, so any digit grouping is the
// caller's work.
inline constexpr TPlatformText SPropertiesSize{"Size: %s bytes", "Größe: %s Bytes"};
// The time is likewise passed as text, already written out in the form the user should see.
inline constexpr TPlatformText SPropertiesModified{"Modified: %s", "Geändert: %s"};
// Has no label in front, as it makes a whole statement about the file named by its argument.
inline constexpr TPlatformText SPropertiesMissing{"%s no longer exists.", "%s existiert nicht mehr."};

}  // namespace platformtext
