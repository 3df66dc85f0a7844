<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>About</name>
    <message>
        <source>Velumbra - About</source>
        <translation>Velumbra - Info</translation>
    </message>
    <message>
        <source>&lt;p&gt;Shows, step by step, how a picture is drawn with a transparent colour by the mask technique.&lt;/p&gt;&lt;p&gt;Copyright 2026 The Velumbra developers.&lt;br&gt;Free software under the MIT licence.&lt;/p&gt;</source>
        <translation>&lt;p&gt;Zeigt Schritt für Schritt, wie ein Bild mit einer transparenten Farbe nach dem Maskenverfahren gezeichnet wird.&lt;/p&gt;&lt;p&gt;Copyright 2026 Die Velumbra-Entwickler.&lt;br&gt;Freie Software unter der MIT-Lizenz.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&amp;Hilfe</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Über Velumbra</source>
        <translation>&amp;Über Velumbra</translation>
    </message>
</context>
<context>
    <name>BackgroundView</name>
    <message>
        <source>Auf &amp;Hintergrund</source>
        <translation>Auf &amp;Hintergrund</translation>
    </message>
</context>
<context>
    <name>BackgroundWindow</name>
    <message>
        <source>Hintergrund</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Background colour</source>
        <translation>Hintergrundfarbe</translation>
    </message>
    <message>
        <source>Background picture</source>
        <translation>Hintergrundbild</translation>
    </message>
    <message>
        <source>Cannot use “%1” as the background: %2.</source>
        <translation>„%1“ kann nicht als Hintergrund verwendet werden: %2.</translation>
    </message>
    <message>
        <source>Schachbrett</source>
        <translation>Schachbrett</translation>
    </message>
    <message>
        <source>Schwarz</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>Farbe…</source>
        <translation>Farbe…</translation>
    </message>
    <message>
        <source>Bild…</source>
        <translation>Bild…</translation>
    </message>
</context>
<context>
    <name>ClipboardCommands</name>
    <message>
        <source>Pasting the picture from the clipboard…</source>
        <translation>Das Bild aus der Zwischenablage wird eingefügt…</translation>
    </message>
    <message>
        <source>The paste was given up: the clipboard holds the copy now.</source>
        <translation>Das Einfügen wurde abgebrochen: die Zwischenablage enthält jetzt die Kopie.</translation>
    </message>
    <message>
        <source>There is nothing to copy: the view is empty.</source>
        <translation>Es gibt nichts zu kopieren: die Ansicht ist leer.</translation>
    </message>
    <message>
        <source>Cannot paste: %1.</source>
        <translation>Einfügen nicht möglich: %1.</translation>
    </message>
    <message>
        <source>the clipboard holds no picture</source>
        <translation>die Zwischenablage enthält kein Bild</translation>
    </message>
    <message>
        <source>the clipboard&apos;s picture is %1 x %2 pixels; at most %3 pixels a side and %4 pixels in all can be pasted</source>
        <translation>das Bild in der Zwischenablage hat %1 x %2 Pixel; eingefügt werden können höchstens %3 Pixel je Seite und %4 Pixel insgesamt</translation>
    </message>
    <message>
        <source>there is not enough memory for the picture</source>
        <translation>für das Bild ist nicht genug Speicher frei</translation>
    </message>
    <message>
        <source>the clipboard did not take the picture</source>
        <translation>die Zwischenablage hat das Bild nicht angenommen</translation>
    </message>
    <message>
        <source>Cannot copy the view to the clipboard: %1.</source>
        <translation>Die Ansicht kann nicht in die Zwischenablage kopiert werden: %1.</translation>
    </message>
    <message>
        <source>the file </source>
        <translation>die Datei </translation>
    </message>
    <message>
        <source>the clipboard&apos;s picture </source>
        <translation>das Bild in der Zwischenablage </translation>
    </message>
    <message>
        <source>&amp;Einfügen</source>
        <translation>&amp;Einfügen</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>cannot open %1: it names a file on another computer (%2)</source>
        <translation>%1 kann nicht geöffnet werden: es nennt eine Datei auf einem anderen Rechner (%2)</translation>
    </message>
    <message>
        <source>cannot open %1: it is not a valid file URL</source>
        <translation>%1 kann nicht geöffnet werden: es ist keine gültige Datei-URL</translation>
    </message>
    <message>
        <source>cannot open %1: only local files and file:// URLs can be opened</source>
        <translation>%1 kann nicht geöffnet werden: nur lokale Dateien und file://-URLs lassen sich öffnen</translation>
    </message>
    <message>
        <source>the option %1 needs a value</source>
        <translation>die Option %1 braucht einen Wert</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>an empty picture name was given</source>
        <translation>ein leerer Bildname wurde angegeben</translation>
    </message>
    <message>
        <source>the option &apos;--from-border&apos; takes no value</source>
        <translation>die Option &apos;--from-border&apos; nimmt keinen Wert</translation>
    </message>
    <message>
        <source>%1 is no value for %2 (%3)</source>
        <translation>%1 ist kein Wert für %2 (%3)</translation>
    </message>
    <message>
        <source>the option &apos;--output-dir&apos; needs a folder</source>
        <translation>die Option &apos;--output-dir&apos; braucht einen Ordner</translation>
    </message>
    <message>
        <source>the option %1 needs a file name</source>
        <translation>die Option %1 braucht einen Dateinamen</translation>
    </message>
    <message>
        <source>the option %1 needs --export</source>
        <translation>die Option %1 braucht --export</translation>
    </message>
    <message>
        <source>--export needs at least one picture</source>
        <translation>--export braucht mindestens ein Bild</translation>
    </message>
    <message>
        <source>give either -o or --output-dir, not both</source>
        <translation>entweder -o oder --output-dir angeben, nicht beide</translation>
    </message>
    <message>
        <source>-o names one output: with %1 pictures use --output-dir</source>
        <translation>-o nennt eine Ausgabe: bei %1 Bildern --output-dir verwenden</translation>
    </message>
    <message>
        <source>--sizes is for --export icon</source>
        <translation>--sizes gilt für --export icon</translation>
    </message>
    <message>
        <source>the output %1 must end in %2</source>
        <translation>die Ausgabe %1 muss auf %2 enden</translation>
    </message>
    <message>
        <source>Usage: velumbra [OPTION]... [PICTURE]...
  or:  velumbra --export KIND [EXPORT OPTION]... PICTURE...
Shows, step by step, how a picture is drawn with a transparent colour
(white) by the mask technique.

  PICTURE        a picture file to open at start (PNG, BMP, GIF, JPEG, ICO,
                 PPM, TIFF, WebP and more), or a file:// URL naming one;
                 each further one opens in a window of its own
  -h, --help     show this help and exit
  -v, --version  show the version and exit
  --             what follows is a picture, even if it begins with &apos;-&apos;

Qt&apos;s own options (-platform, -style, -display and the like) are passed
to Qt.

Exit status: 0 when the window was closed, 1 when an error made it close,
2 for a wrong argument.
</source>
        <translation>Aufruf: velumbra [OPTION]... [BILD]...
  oder: velumbra --export ART [EXPORTOPTION]... BILD...
Zeigt Schritt für Schritt, wie ein Bild mit einer transparenten Farbe (Weiß)
nach dem Maskenverfahren gezeichnet wird.

  BILD           eine Bilddatei, die beim Start geöffnet wird (PNG, BMP, GIF,
                 JPEG, ICO, PPM, TIFF, WebP und mehr), oder eine file://-URL,
                 die eine solche nennt; jedes weitere Bild öffnet sich in
                 einem eigenen Fenster
  -h, --help     diese Hilfe zeigen und beenden
  -v, --version  die Version zeigen und beenden
  --             was folgt, ist ein Bild, auch wenn es mit &apos;-&apos; beginnt

Qts eigene Optionen (-platform, -style, -display und ähnliche) werden an Qt
weitergegeben.

Rückgabewert: 0, wenn das Fenster geschlossen wurde, 1, wenn ein Fehler es
schließen ließ, 2 bei einem falschen Argument.
</translation>
    </message>
    <message>
        <source>
Without a window, --export writes for each PICTURE what the window&apos;s
&quot;Exportieren&quot; writes, byte for byte, and prints one line a picture:
  --export KIND      transparent (PNG with alpha), mask (1-bit PNG),
                     cutout (PNG, black where transparent) or icon (.ico)
  --key COLOUR       the transparent colour: white (the default), magenta,
                     black or #RRGGBB
  --tolerance N      the largest channel difference from the key that still
                     counts as key, 0 to 255 (default 0)
  --from-border      only key pixels joined to the picture&apos;s border
  --edges RULE       pixels near the key: keep (default), key (transparent)
                     or soft (partly transparent in a transparent PNG)
  --sizes LIST       the icon&apos;s sides, from 16,24,32,48,64,256 (default all)
  -o, --output FILE  the output file, for one PICTURE
  --output-dir DIR   the folder the outputs go to; otherwise each goes beside
                     its picture, named PICTURE-transparent.png,
                     PICTURE-mask.png, PICTURE-cutout.png or PICTURE.ico
It needs no display. Exit status: 0 when every picture was written, 1 when
any failed (the others are still written), 2 for a wrong argument.
</source>
        <translation>
Ohne Fenster schreibt --export für jedes BILD, was „Exportieren“ im Fenster
schreibt, Byte für Byte, und gibt je Bild eine Zeile aus:
  --export ART       transparent (PNG mit Alpha), mask (1-Bit-PNG),
                     cutout (PNG, schwarz wo transparent) oder icon (.ico)
  --key FARBE        die transparente Farbe: white (Vorgabe), magenta,
                     black oder #RRGGBB
  --tolerance N      der größte Unterschied eines Kanals zur Schlüsselfarbe,
                     der noch als Schlüsselfarbe gilt, 0 bis 255 (Vorgabe 0)
  --from-border      nur Schlüsselpixel, die mit dem Rand des Bildes verbunden
                     sind
  --edges REGEL      Pixel nahe der Schlüsselfarbe: keep (Vorgabe), key
                     (transparent) oder soft (teils transparent in einem
                     transparenten PNG)
  --sizes LISTE      die Seiten des Symbols, aus 16,24,32,48,64,256 (Vorgabe
                     alle)
  -o, --output DATEI die Ausgabedatei, für ein BILD
  --output-dir ORDNER
                     der Ordner für die Ausgaben; sonst liegt jede neben ihrem
                     Bild, benannt BILD-transparent.png, BILD-mask.png,
                     BILD-cutout.png oder BILD.ico
Es braucht keine Anzeige. Rückgabewert: 0, wenn jedes Bild geschrieben wurde,
1, wenn eines misslang (die anderen werden trotzdem geschrieben), 2 bei einem
falschen Argument.
</translation>
    </message>
</context>
<context>
    <name>CrossHair</name>
    <message>
        <source>Marking cursor</source>
        <translation>Markierungszeiger</translation>
    </message>
    <message>
        <source>x %1, y %2</source>
        <translation>x %1, y %2</translation>
    </message>
    <message>
        <source>marking from x %1, y %2 to x %3, y %4</source>
        <translation>Markierung von x %1, y %2 bis x %3, y %4</translation>
    </message>
</context>
<context>
    <name>EdgesWindow</name>
    <message>
        <source>Ränder</source>
        <translation>Ränder</translation>
    </message>
    <message>
        <source>Edge distance:</source>
        <translation>Randabstand:</translation>
    </message>
    <message>
        <source>Lassen</source>
        <translation>Lassen</translation>
    </message>
    <message>
        <source>Zur Schlüsselfarbe</source>
        <translation>Zur Schlüsselfarbe</translation>
    </message>
    <message>
        <source>Weich</source>
        <translation>Weich</translation>
    </message>
    <message>
        <source>Edge pixels lie within the edge distance of the key, but outside the tolerance.</source>
        <translation>Randpixel liegen innerhalb des Randabstands zur Schlüsselfarbe, aber außerhalb der Toleranz.</translation>
    </message>
</context>
<context>
    <name>ExportCommand</name>
    <message>
        <source>%1 x %2 pixels, %3 transparent, %4 kept</source>
        <translation>%1 x %2 Pixel, %3 transparent, %4 erhalten</translation>
    </message>
    <message>
        <source>, %1 soft</source>
        <translation>, %1 weich</translation>
    </message>
    <message>
        <source>, %1 enclosed key kept</source>
        <translation>, %1 eingeschlossene Schlüsselpixel erhalten</translation>
    </message>
    <message>
        <source>Cannot export “%1”: the output would replace the picture itself.</source>
        <translation>„%1“ kann nicht exportiert werden: die Ausgabe würde das Bild selbst ersetzen.</translation>
    </message>
    <message>
        <source>Cannot export “%1”: there is not enough memory for the picture.</source>
        <translation>„%1“ kann nicht exportiert werden: für das Bild ist nicht genug Speicher frei.</translation>
    </message>
    <message>
        <source>Cannot export “%1”: its output “%2” is that of “%3”.</source>
        <translation>„%1“ kann nicht exportiert werden: seine Ausgabe „%2“ ist die von „%3“.</translation>
    </message>
</context>
<context>
    <name>ExportProgress</name>
    <message>
        <source>Writing “%1”…</source>
        <translation>„%1“ wird geschrieben…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>FileDrop</name>
    <message>
        <source>Cannot open “%1”: only local files and file:// URLs can be opened.</source>
        <translation>„%1“ kann nicht geöffnet werden: nur lokale Dateien und file://-URLs lassen sich öffnen.</translation>
    </message>
    <message>
        <source>Velumbra shows one picture at a time; these were not opened: %1.</source>
        <translation>Velumbra zeigt ein Bild auf einmal; diese wurden nicht geöffnet: %1.</translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>&amp;Bearbeiten</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
</context>
<context>
    <name>IconExport</name>
    <message>
        <source>Icons|*.ico|All Files (*.*)|*.*</source>
        <translation>Symbole|*.ico|Alle Dateien (*.*)|*.*</translation>
    </message>
    <message>
        <source>“%1” already exists. Replace it?</source>
        <translation>„%1“ gibt es schon. Ersetzen?</translation>
    </message>
    <message>
        <source>Cannot save “%1”: there is not enough memory for the icon.</source>
        <translation>„%1“ kann nicht gespeichert werden: für das Symbol ist nicht genug Speicher frei.</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>Als &amp;Symbol (ICO)…</source>
        <translation>Als &amp;Symbol (ICO)…</translation>
    </message>
</context>
<context>
    <name>IconSizesDialog</name>
    <message>
        <source>Velumbra - Symbol</source>
        <translation>Velumbra - Symbol</translation>
    </message>
    <message>
        <source>Sizes the icon holds:</source>
        <translation>Größen, die das Symbol enthält:</translation>
    </message>
    <message>
        <source>%1 × %1</source>
        <translation>%1 × %1</translation>
    </message>
</context>
<context>
    <name>KeyRule</name>
    <message>
        <source>Weiß</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>Magenta</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>Schwarz</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>Schlüssel: %1 ±%2</source>
        <translation>Schlüssel: %1 ±%2</translation>
    </message>
    <message>
        <source>, nur vom Rand her</source>
        <translation>, nur vom Rand her</translation>
    </message>
    <message>
        <source>, Ränder zur Schlüsselfarbe</source>
        <translation>, Ränder zur Schlüsselfarbe</translation>
    </message>
    <message>
        <source>, Ränder weich</source>
        <translation>, Ränder weich</translation>
    </message>
</context>
<context>
    <name>LazyClipboardData</name>
    <message>
        <source>Making the copied picture for another program…</source>
        <translation>Das kopierte Bild wird für ein anderes Programm aufbereitet…</translation>
    </message>
</context>
<context>
    <name>Loader</name>
    <message>
        <source>the file is damaged: its BMP data %1</source>
        <translation>die Datei ist beschädigt: ihre BMP-Daten %1</translation>
    </message>
    <message>
        <source>uses colour %1 of a palette of %2</source>
        <translation>verwenden Farbe %1 einer Palette mit %2 Farben</translation>
    </message>
    <message>
        <source>ends early</source>
        <translation>enden vorzeitig</translation>
    </message>
    <message>
        <source>is corrupt</source>
        <translation>sind fehlerhaft</translation>
    </message>
    <message>
        <source>declares a size of %1 x %2 pixels</source>
        <translation>geben eine Größe von %1 x %2 Pixeln an</translation>
    </message>
    <message>
        <source>holds too many segments</source>
        <translation>enthalten zu viele Segmente</translation>
    </message>
    <message>
        <source>holds too many scans</source>
        <translation>enthalten zu viele Scans</translation>
    </message>
    <message>
        <source>runs into a part of the file that was never written</source>
        <translation>reichen in einen Teil der Datei, der nie geschrieben wurde</translation>
    </message>
    <message>
        <source>runs far past its picture</source>
        <translation>reichen weit über ihr Bild hinaus</translation>
    </message>
    <message>
        <source>holds no image</source>
        <translation>enthalten kein Bild</translation>
    </message>
    <message>
        <source>ends before its first image has all its pixels</source>
        <translation>enden, bevor ihr erstes Bild alle seine Pixel hat</translation>
    </message>
    <message>
        <source>holds bytes that are no text</source>
        <translation>enthalten Bytes, die kein Text sind</translation>
    </message>
    <message>
        <source>holds %1 of the %2 values its size needs</source>
        <translation>enthalten %1 der %2 Werte, die ihre Größe verlangt</translation>
    </message>
    <message>
        <source>%1 pictures are not supported</source>
        <translation>%1-Bilder werden nicht unterstützt</translation>
    </message>
    <message>
        <source>the file does not hold a picture</source>
        <translation>die Datei enthält kein Bild</translation>
    </message>
    <message>
        <source>the file is damaged: its picture is %1 x %2 pixels</source>
        <translation>die Datei ist beschädigt: ihr Bild hat %1 x %2 Pixel</translation>
    </message>
    <message>
        <source>the picture is %1 x %2 pixels; at most %3 pixels a side and %4 pixels in all can be opened</source>
        <translation>das Bild hat %1 x %2 Pixel; geöffnet werden können höchstens %3 Pixel je Seite und %4 Pixel insgesamt</translation>
    </message>
    <message>
        <source>there is not enough memory to open it (%1 x %2 pixels need about %3 MB)</source>
        <translation>zum Öffnen ist nicht genug Speicher frei (%1 x %2 Pixel brauchen etwa %3 MB)</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>die Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>PNG files with more than %1 extra chunks are not supported</source>
        <translation>PNG-Dateien mit mehr als %1 zusätzlichen Chunks werden nicht unterstützt</translation>
    </message>
    <message>
        <source>the file is damaged: its PNG header is not valid (%1)</source>
        <translation>die Datei ist beschädigt: ihr PNG-Kopf ist ungültig (%1)</translation>
    </message>
    <message>
        <source>the file is damaged: its PNG data runs far past its picture</source>
        <translation>die Datei ist beschädigt: ihre PNG-Daten reichen weit über ihr Bild hinaus</translation>
    </message>
    <message>
        <source>the file is damaged: its PNG data ends early</source>
        <translation>die Datei ist beschädigt: ihre PNG-Daten enden vorzeitig</translation>
    </message>
    <message>
        <source>the file is damaged: its PNG data cannot be decoded (%1)</source>
        <translation>die Datei ist beschädigt: ihre PNG-Daten lassen sich nicht dekodieren (%1)</translation>
    </message>
    <message>
        <source>the file is damaged: its PNM data ends early</source>
        <translation>die Datei ist beschädigt: ihre PNM-Daten enden vorzeitig</translation>
    </message>
    <message>
        <source>the file is damaged: its PNM data holds a character that is no number</source>
        <translation>die Datei ist beschädigt: ihre PNM-Daten enthalten ein Zeichen, das keine Zahl ist</translation>
    </message>
    <message>
        <source>the file is damaged: its PNM data holds a character that is no bit</source>
        <translation>die Datei ist beschädigt: ihre PNM-Daten enthalten ein Zeichen, das kein Bit ist</translation>
    </message>
    <message>
        <source>the file is damaged: its PNM header is not valid</source>
        <translation>die Datei ist beschädigt: ihr PNM-Kopf ist ungültig</translation>
    </message>
    <message>
        <source>the file is damaged: its PNM maximum value %1 is not between 1 and 65535</source>
        <translation>die Datei ist beschädigt: ihr PNM-Höchstwert %1 liegt nicht zwischen 1 und 65535</translation>
    </message>
    <message>
        <source>the file is damaged: its PNM picture has no pixels</source>
        <translation>die Datei ist beschädigt: ihr PNM-Bild hat keine Pixel</translation>
    </message>
    <message>
        <source>the file is damaged: its PNM data holds a sample of %1, above its maximum value %2</source>
        <translation>die Datei ist beschädigt: ihre PNM-Daten enthalten einen Wert %1 über ihrem Höchstwert %2</translation>
    </message>
    <message>
        <source>there is not enough memory to open it</source>
        <translation>zum Öffnen ist nicht genug Speicher frei</translation>
    </message>
    <message>
        <source>the file is damaged: its JPEG decoder reports “%1”</source>
        <translation>die Datei ist beschädigt: ihr JPEG-Dekoder meldet „%1“</translation>
    </message>
    <message>
        <source>the file cannot be read (%1)</source>
        <translation>die Datei kann nicht gelesen werden (%1)</translation>
    </message>
    <message>
        <source>the file is damaged: its %1 data cannot be decoded</source>
        <translation>die Datei ist beschädigt: ihre %1-Daten lassen sich nicht dekodieren</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>die Datei gibt es nicht</translation>
    </message>
    <message>
        <source>the file does not exist (a part of its path is not a folder)</source>
        <translation>die Datei gibt es nicht (ein Teil ihres Pfades ist kein Ordner)</translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation>es ist ein Ordner, keine Datei</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>the file changed while it was being read</source>
        <translation>die Datei hat sich beim Lesen geändert</translation>
    </message>
    <message>
        <source>the file is damaged: its TGA %1</source>
        <translation>die Datei ist beschädigt: %1</translation>
    </message>
    <message>
        <source>data ends early</source>
        <translation>ihre TGA-Daten enden vorzeitig</translation>
    </message>
    <message>
        <source>data uses colour %1 of a colour map of entries %2 to %3</source>
        <translation>ihre TGA-Daten verwenden Farbe %1 einer Farbtabelle mit den Einträgen %2 bis %3</translation>
    </message>
    <message>
        <source>header is not valid: colour-map type %1</source>
        <translation>ihr TGA-Kopf ist ungültig: Farbtabellentyp %1</translation>
    </message>
    <message>
        <source>the file holds no picture: its TGA header declares no image data</source>
        <translation>die Datei enthält kein Bild: ihr TGA-Kopf gibt keine Bilddaten an</translation>
    </message>
    <message>
        <source>TGA pictures of image type %1 are not supported</source>
        <translation>TGA-Bilder vom Bildtyp %1 werden nicht unterstützt</translation>
    </message>
    <message>
        <source>interleaved TGA pictures are not supported</source>
        <translation>TGA-Bilder mit verschränkten Zeilen werden nicht unterstützt</translation>
    </message>
    <message>
        <source>header is not valid: %1 bits a pixel for image type %2</source>
        <translation>ihr TGA-Kopf ist ungültig: %1 Bit je Pixel für Bildtyp %2</translation>
    </message>
    <message>
        <source>colour map has entries of %1 bits</source>
        <translation>ihre TGA-Farbtabelle hat Einträge zu %1 Bit</translation>
    </message>
    <message>
        <source>header is not valid: image type %1 without a colour map</source>
        <translation>ihr TGA-Kopf ist ungültig: Bildtyp %1 ohne Farbtabelle</translation>
    </message>
    <message>
        <source>data runs %1 pixels past the end of the picture</source>
        <translation>ihre TGA-Daten reichen %1 Pixel über das Ende des Bildes hinaus</translation>
    </message>
    <message>
        <source>Cannot open “%1”: %2.</source>
        <translation>„%1“ kann nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>the file is damaged: its %1 data %2</source>
        <translation>die Datei ist beschädigt: ihre %1-Daten %2</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>the file is no icon</source>
        <translation>die Datei ist kein Symbol</translation>
    </message>
    <message>
        <source>the file is damaged: its icon data ends early</source>
        <translation>die Datei ist beschädigt: ihre Symboldaten enden vorzeitig</translation>
    </message>
    <message>
        <source>the file is damaged: its icon&apos;s PNG data cannot be decoded</source>
        <translation>die Datei ist beschädigt: die PNG-Daten ihres Symbols lassen sich nicht dekodieren</translation>
    </message>
    <message>
        <source>its icon is a compressed bitmap, which is not supported</source>
        <translation>ihr Symbol ist ein komprimiertes Bitmap, das nicht unterstützt wird</translation>
    </message>
    <message>
        <source>its icon has %1 bits a pixel, which is not supported</source>
        <translation>ihr Symbol hat %1 Bit je Pixel, was nicht unterstützt wird</translation>
    </message>
    <message>
        <source>the file is damaged: its icon directory names no readable picture</source>
        <translation>die Datei ist beschädigt: ihr Symbolverzeichnis nennt kein lesbares Bild</translation>
    </message>
</context>
<context>
    <name>LoupeView</name>
    <message>
        <source>Magnified view</source>
        <translation>Vergrößerte Ansicht</translation>
    </message>
    <message>
        <source>The pixels around the probed point, magnified</source>
        <translation>Die Pixel um den untersuchten Punkt, vergrößert</translation>
    </message>
</context>
<context>
    <name>LoupeWindow</name>
    <message>
        <source>Velumbra - Lupe</source>
        <translation>Velumbra - Lupe</translation>
    </message>
    <message>
        <source>The probed pixel, its colours in the mask technique&apos;s panels and the arithmetic that made it</source>
        <translation>Das untersuchte Pixel, seine Farben in den Feldern des Maskenverfahrens und die Rechnung, die es ergab</translation>
    </message>
    <message>
        <source>Pin</source>
        <translation>Festhalten</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Next near-white pixel</source>
        <translation>Nächstes fast weißes Pixel</translation>
    </message>
    <message>
        <source>Previous near-white pixel</source>
        <translation>Voriges fast weißes Pixel</translation>
    </message>
    <message>
        <source>pinned (Space lets go)</source>
        <translation>festgehalten (Leertaste lässt los)</translation>
    </message>
    <message>
        <source>no near-white pixel in %1</source>
        <translation>kein fast weißes Pixel in %1</translation>
    </message>
    <message>
        <source>Open a picture to count its transparent and near-white pixels.</source>
        <translation>Öffnen Sie ein Bild, um seine transparenten und fast weißen Pixel zu zählen.</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Velumbra has to close: %1</source>
        <translation>Velumbra muss beendet werden: %1</translation>
    </message>
    <message>
        <source>velumbra: %1
Try &apos;velumbra --help&apos; for more information.
</source>
        <translation>velumbra: %1
„velumbra --help“ gibt weitere Auskunft.
</translation>
    </message>
</context>
<context>
    <name>MaskMenu</name>
    <message>
        <source>Key colour</source>
        <translation>Schlüsselfarbe</translation>
    </message>
    <message>
        <source>&amp;Maske</source>
        <translation>&amp;Maske</translation>
    </message>
    <message>
        <source>&amp;Schlüsselfarbe</source>
        <translation>&amp;Schlüsselfarbe</translation>
    </message>
    <message>
        <source>&amp;Weiß</source>
        <translation>&amp;Weiß</translation>
    </message>
    <message>
        <source>&amp;Magenta</source>
        <translation>&amp;Magenta</translation>
    </message>
    <message>
        <source>&amp;Schwarz</source>
        <translation>&amp;Schwarz</translation>
    </message>
    <message>
        <source>&amp;Aus dem Bild…</source>
        <translation>&amp;Aus dem Bild…</translation>
    </message>
    <message>
        <source>A&amp;ndere Farbe…</source>
        <translation>A&amp;ndere Farbe…</translation>
    </message>
    <message>
        <source>&amp;Toleranz…</source>
        <translation>&amp;Toleranz…</translation>
    </message>
    <message>
        <source>&amp;Nur vom Rand her</source>
        <translation>&amp;Nur vom Rand her</translation>
    </message>
    <message>
        <source>&amp;Ränder…</source>
        <translation>&amp;Ränder…</translation>
    </message>
</context>
<context>
    <name>NewWindows</name>
    <message>
        <source>velumbra: one picture at a time; %1 is not opened here but in a new window
</source>
        <translation>velumbra: ein Bild auf einmal; %1 wird nicht hier, sondern in einem neuen Fenster geöffnet
</translation>
    </message>
    <message>
        <source>velumbra: one picture at a time; %1 is not opened: no new window could start
</source>
        <translation>velumbra: ein Bild auf einmal; %1 wird nicht geöffnet: kein neues Fenster konnte starten
</translation>
    </message>
</context>
<context>
    <name>OpenProgress</name>
    <message>
        <source>Opening “%1”…</source>
        <translation>„%1“ wird geöffnet…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>PanelHelp</name>
    <message>
        <source>The working picture: the cut-out image drawn on white. Mark, lift and drag pieces here</source>
        <translation>Das Arbeitsbild: das Ausschnittbild auf Weiß gezeichnet. Hier Stücke markieren, anheben und ziehen</translation>
    </message>
    <message>
        <source>The view: the whole picture, or the marked piece over the view&apos;s background</source>
        <translation>Die Ansicht: das ganze Bild oder das markierte Stück über dem Hintergrund der Ansicht</translation>
    </message>
    <message>
        <source>The picture without the piece being moved, drawn on white</source>
        <translation>Das Bild ohne das Stück, das bewegt wird, auf Weiß gezeichnet</translation>
    </message>
    <message>
        <source>The cut-out image: black where the picture is white (transparent), the picture elsewhere</source>
        <translation>Das Ausschnittbild: schwarz, wo das Bild weiß (transparent) ist, sonst das Bild</translation>
    </message>
    <message>
        <source>The mask: white where the picture is white (transparent), black elsewhere</source>
        <translation>Die Maske: weiß, wo das Bild weiß (transparent) ist, sonst schwarz</translation>
    </message>
    <message>
        <source>The marked piece&apos;s cut-out image</source>
        <translation>Das Ausschnittbild des markierten Stücks</translation>
    </message>
    <message>
        <source>The marked piece&apos;s mask: white where it is transparent</source>
        <translation>Die Maske des markierten Stücks: weiß, wo es transparent ist</translation>
    </message>
    <message>
        <source>The picture file as it was read</source>
        <translation>Die Bilddatei, wie sie gelesen wurde</translation>
    </message>
    <message>
        <source>The inverse mask: black where the picture is white, white elsewhere</source>
        <translation>Die inverse Maske: schwarz, wo das Bild weiß ist, sonst weiß</translation>
    </message>
    <message>
        <source>The working picture scaled to fit 32 × 32</source>
        <translation>Das Arbeitsbild, auf 32 × 32 verkleinert</translation>
    </message>
    <message>
        <source>Thumbnail frame</source>
        <translation>Rahmen des Thumbnails</translation>
    </message>
    <message>
        <source>The frame around the thumbnail</source>
        <translation>Der Rahmen um das Thumbnail</translation>
    </message>
</context>
<context>
    <name>PictureFile</name>
    <message>
        <source> - Save As</source>
        <translation> - Speichern unter</translation>
    </message>
    <message>
        <source>Pictures|*.png;*.bmp;*.ppm;*.tif;*.tiff;*.webp|All Files (*.*)|*.*</source>
        <translation>Bilder|*.png;*.bmp;*.ppm;*.tif;*.tiff;*.webp|Alle Dateien (*.*)|*.*</translation>
    </message>
    <message>
        <source> - Export</source>
        <translation> - Exportieren</translation>
    </message>
    <message>
        <source>PNG Pictures|*.png|All Files (*.*)|*.*</source>
        <translation>PNG-Bilder|*.png|Alle Dateien (*.*)|*.*</translation>
    </message>
    <message>
        <source>Masks|*.png;*.pbm;*.xbm;*.bmp|All Files (*.*)|*.*</source>
        <translation>Masken|*.png;*.pbm;*.xbm;*.bmp|Alle Dateien (*.*)|*.*</translation>
    </message>
    <message>
        <source>All Files (*.*)|*.*</source>
        <translation>Alle Dateien (*.*)|*.*</translation>
    </message>
    <message>
        <source>Cannot open “%1”: %2.</source>
        <translation>„%1“ kann nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>“%1” already exists. Replace it?</source>
        <translation>„%1“ gibt es schon. Ersetzen?</translation>
    </message>
    <message>
        <source>Cannot save “%1”: there is not enough memory for the picture.</source>
        <translation>„%1“ kann nicht gespeichert werden: für das Bild ist nicht genug Speicher frei.</translation>
    </message>
    <message>
        <source>Save changes to %1?</source>
        <translation>Änderungen an %1 speichern?</translation>
    </message>
    <message>
        <source>Type (other names get .png):</source>
        <translation>Typ (andere Namen erhalten .png):</translation>
    </message>
    <message>
        <source>Velumbra does not write “%1” as it is named, so “.png” is added: “%2” already exists. Replace it?</source>
        <translation>Velumbra schreibt „%1“ nicht unter diesem Namen, daher wird „.png“ angehängt: „%2“ gibt es schon. Ersetzen?</translation>
    </message>
    <message>
        <source>There is not enough memory to read “%1” with this key rule (%2); it is read with the key colour alone.</source>
        <translation>Es ist nicht genug Speicher frei, um „%1“ mit dieser Schlüsselregel zu lesen (%2); es wird allein mit der Schlüsselfarbe gelesen.</translation>
    </message>
    <message>
        <source>&amp;Speichern</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Speichern &amp;unter…</source>
        <translation>Speichern &amp;unter…</translation>
    </message>
    <message>
        <source>&amp;Exportieren</source>
        <translation>&amp;Exportieren</translation>
    </message>
    <message>
        <source>Mit &amp;Transparenz (PNG)…</source>
        <translation>Mit &amp;Transparenz (PNG)…</translation>
    </message>
    <message>
        <source>&amp;Maske…</source>
        <translation>&amp;Maske…</translation>
    </message>
    <message>
        <source>&amp;Ausschnittbild…</source>
        <translation>&amp;Ausschnittbild…</translation>
    </message>
    <message>
        <source>&amp;Beenden</source>
        <translation>&amp;Beenden</translation>
    </message>
</context>
<context>
    <name>Probe</name>
    <message>
        <source>transparent</source>
        <translation>transparent</translation>
    </message>
    <message>
        <source>opaque</source>
        <translation>deckend</translation>
    </message>
    <message>
        <source>  outside it</source>
        <translation>  außerhalb</translation>
    </message>
    <message>
        <source>Picture1Copy AND PicScaleMask, XOR PicScaleImage: the floating piece</source>
        <translation>Picture1Copy AND PicScaleMask, XOR PicScaleImage: das schwebende Stück</translation>
    </message>
    <message>
        <source>white AND PicMask, XOR PicImage: the cut-out on white</source>
        <translation>Weiß AND PicMask, XOR PicImage: der Ausschnitt auf Weiß</translation>
    </message>
    <message>
        <source>the dotted frame inverts it on Picture1</source>
        <translation>der gepunktete Rahmen invertiert es auf Picture1</translation>
    </message>
    <message>
        <source>Picture1 shows %1 here</source>
        <translation>Picture1 zeigt hier %1</translation>
    </message>
    <message>
        <source>near white: stays opaque</source>
        <translation>fast weiß: bleibt deckend</translation>
    </message>
    <message>
        <source>the marked piece&apos;s cut-out image</source>
        <translation>das Ausschnittbild des markierten Stücks</translation>
    </message>
    <message>
        <source>the marked piece&apos;s mask</source>
        <translation>die Maske des markierten Stücks</translation>
    </message>
    <message>
        <source>at Picture1  x %1, y %2</source>
        <translation>auf Picture1  x %1, y %2</translation>
    </message>
    <message>
        <source>the view: the whole picture</source>
        <translation>die Ansicht: das ganze Bild</translation>
    </message>
    <message>
        <source>the view: the marked piece over the view&apos;s background</source>
        <translation>die Ansicht: das markierte Stück über dem Hintergrund der Ansicht</translation>
    </message>
    <message>
        <source>the view: empty</source>
        <translation>die Ansicht: leer</translation>
    </message>
    <message>
        <source>Move the mouse over a panel.</source>
        <translation>Bewegen Sie die Maus über ein Feld.</translation>
    </message>
    <message>
        <source>outside the panel</source>
        <translation>außerhalb des Feldes</translation>
    </message>
    <message>
        <source>the working picture scaled to fit 32 × 32</source>
        <translation>das Arbeitsbild, auf 32 × 32 verkleinert</translation>
    </message>
    <message>
        <source>transparent pixel</source>
        <translation>transparentes Pixel</translation>
    </message>
    <message>
        <source>transparent pixels</source>
        <translation>transparente Pixel</translation>
    </message>
    <message>
        <source>near-white pixel stays opaque</source>
        <translation>fast weißes Pixel bleibt deckend</translation>
    </message>
    <message>
        <source>near-white pixels stay opaque</source>
        <translation>fast weiße Pixel bleiben deckend</translation>
    </message>
    <message>
        <source>,</source>
        <comment>separates groups of three digits</comment>
        <translation>.</translation>
    </message>
    <message>
        <source>.</source>
        <comment>the decimal point</comment>
        <translation>,</translation>
    </message>
    <message>
        <source>covered: the mask is black here</source>
        <translation>verdeckt: die Maske ist hier schwarz</translation>
    </message>
    <message>
        <source>shows through: the mask is white here</source>
        <translation>scheint durch: die Maske ist hier weiß</translation>
    </message>
    <message>
        <source>shows through changed: the mask is white here, but the image is not black</source>
        <translation>scheint verändert durch: die Maske ist hier weiß, aber das Bild nicht schwarz</translation>
    </message>
    <message>
        <source>mixed: the mask is neither white nor black here, some bits of each are kept</source>
        <translation>gemischt: die Maske ist hier weder weiß noch schwarz, von beiden bleiben einige Bits</translation>
    </message>
    <message>
        <source>white</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>background</source>
        <translation>Hintergrund</translation>
    </message>
</context>
<context>
    <name>RecentFiles</name>
    <message>
        <source>velumbra: %1 in %2 are ignored
</source>
        <translation>velumbra: %1 in %2 werden übergangen
</translation>
    </message>
    <message>
        <source>the settings, which cannot be read,</source>
        <translation>die Einstellungen, die sich nicht lesen lassen,</translation>
    </message>
    <message>
        <source>the recent files, which are not a list of file names,</source>
        <translation>die zuletzt geöffneten Dateien, die keine Liste von Dateinamen sind,</translation>
    </message>
    <message>
        <source>recent files that are not absolute file names</source>
        <translation>zuletzt geöffnete Dateien, die keine absoluten Dateinamen sind,</translation>
    </message>
    <message>
        <source>“%1” is no longer there.</source>
        <translation>„%1“ gibt es nicht mehr.</translation>
    </message>
    <message>
        <source>the last folder, which is not an absolute folder name,</source>
        <translation>der zuletzt benutzte Ordner, der kein absoluter Ordnername ist,</translation>
    </message>
    <message>
        <source>&amp;Zuletzt geöffnet</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Liste leeren</source>
        <translation>&amp;Liste leeren</translation>
    </message>
</context>
<context>
    <name>Recovery</name>
    <message>
        <source>the recovery file is damaged or was not written by this version of Velumbra</source>
        <translation>die Wiederherstellungsdatei ist beschädigt oder wurde nicht von dieser Version von Velumbra geschrieben</translation>
    </message>
    <message>
        <source>there is not enough memory for the picture</source>
        <translation>für das Bild ist nicht genug Speicher frei</translation>
    </message>
</context>
<context>
    <name>RecoveryOffer</name>
    <message>
        <source>The recovery copy “%1” cannot be used: %2. It was set aside as “%3”.</source>
        <translation>Die Wiederherstellungskopie „%1“ kann nicht verwendet werden: %2. Sie wurde als „%3“ beiseitegelegt.</translation>
    </message>
    <message>
        <source>The recovery copy “%1” cannot be restored now: %2. It is kept for the next start.</source>
        <translation>Die Wiederherstellungskopie „%1“ kann jetzt nicht wiederhergestellt werden: %2. Sie wird für den nächsten Start aufbewahrt.</translation>
    </message>
</context>
<context>
    <name>RecoveryQuestion</name>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>Velumbra ended without saving “%1”. A recovery copy holds the picture as it was at its last change, %2.</source>
        <translation>Velumbra wurde beendet, ohne „%1“ zu speichern. Eine Wiederherstellungskopie enthält das Bild, wie es bei seiner letzten Änderung war, %2.</translation>
    </message>
    <message>
        <source>Wiederherstellen</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Verwerfen</source>
        <translation>Verwerfen</translation>
    </message>
</context>
<context>
    <name>RecoveryWriter</name>
    <message>
        <source>velumbra: cannot write the recovery copy %1: %2
</source>
        <translation>velumbra: die Wiederherstellungskopie %1 kann nicht geschrieben werden: %2
</translation>
    </message>
</context>
<context>
    <name>SoftProbe</name>
    <message>
        <source>soft edge: alpha %1 and %2 in an export</source>
        <translation>weicher Rand: Alpha %1 und %2 in einem Export</translation>
    </message>
</context>
<context>
    <name>StepByStep</name>
    <message>
        <source>key test, inverted: white where the picture is not the key colour</source>
        <translation>Schlüsseltest, invertiert: weiß, wo das Bild nicht die Schlüsselfarbe hat</translation>
    </message>
    <message>
        <source>key test: white where the picture has the key colour, black elsewhere</source>
        <translation>Schlüsseltest: weiß, wo das Bild die Schlüsselfarbe hat, sonst schwarz</translation>
    </message>
    <message>
        <source>fill: every pixel of the box becomes %1</source>
        <translation>Füllen: jedes Pixel des Rechtecks wird %1</translation>
    </message>
    <message>
        <source>scaled copy: every pixel is taken from the nearest source pixel</source>
        <translation>skalierte Kopie: jedes Pixel wird vom nächsten Quellpixel genommen</translation>
    </message>
    <message>
        <source>picture: the panel starts over from a whole picture</source>
        <translation>Bild: das Feld beginnt neu mit einem ganzen Bild</translation>
    </message>
    <message>
        <source>COPY to monochrome: 1 where the source has its background colour (the key)</source>
        <translation>COPY nach Monochrom: 1, wo die Quelle ihre Hintergrundfarbe (die Schlüsselfarbe) hat</translation>
    </message>
    <message>
        <source>COPY from monochrome: 1 becomes the background colour, 0 the text colour</source>
        <translation>COPY aus Monochrom: 1 wird zur Hintergrundfarbe, 0 zur Textfarbe</translation>
    </message>
    <message>
        <source>COPY: the source replaces the destination</source>
        <translation>COPY: die Quelle ersetzt das Ziel</translation>
    </message>
    <message>
        <source>AND: keeps a pixel only where the mask is black</source>
        <translation>AND: behält ein Pixel nur, wo die Maske schwarz ist</translation>
    </message>
    <message>
        <source>XOR: flips the bits where the source has them; black changes nothing</source>
        <translation>XOR: kippt die Bits, wo die Quelle sie hat; Schwarz ändert nichts</translation>
    </message>
    <message>
        <source>NOT COPY: the source inverted replaces the destination</source>
        <translation>NOT COPY: die invertierte Quelle ersetzt das Ziel</translation>
    </message>
    <message>
        <source>OR: sets the bits the source has; white covers everything</source>
        <translation>OR: setzt die Bits, die die Quelle hat; Weiß deckt alles</translation>
    </message>
    <message>
        <source>unknown operation</source>
        <translation>unbekannte Operation</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>%1. %2 ← %3  at %4, %5, %6 × %7  %8  [%9%10]</source>
        <translation>%1. %2 ← %3  bei %4, %5, %6 × %7  %8  [%9%10]</translation>
    </message>
    <message>
        <source>outside</source>
        <translation>außerhalb</translation>
    </message>
    <message>
        <source>%1 at %2, %3</source>
        <translation>%1 bei %2, %3</translation>
    </message>
    <message>
        <source>%1: an earlier drag move, its pictures not kept</source>
        <translation>%1: eine frühere Ziehbewegung, ihre Bilder nicht aufbewahrt</translation>
    </message>
    <message>
        <source>%1: not this pixel</source>
        <translation>%1: nicht dieses Pixel</translation>
    </message>
    <message>
        <source>%1: before %2</source>
        <translation>%1: vorher %2</translation>
    </message>
    <message>
        <source>; operand %1 %2</source>
        <translation>; Operand %1 %2</translation>
    </message>
    <message>
        <source>; result %1</source>
        <translation>; Ergebnis %1</translation>
    </message>
    <message>
        <source>memory bitmap</source>
        <translation>Speicher-Bitmap</translation>
    </message>
    <message>
        <source>XOR first mixes the piece into the background, and the AND after it clears those colours: the piece comes out as a black silhouette.</source>
        <translation>XOR mischt das Stück zuerst in den Hintergrund, und das AND danach löscht diese Farben: das Stück erscheint als schwarzer Umriss.</translation>
    </message>
    <message>
        <source>With the mask inverted the AND clears the background around the piece and keeps it under the piece, where the XOR mixes the two.</source>
        <translation>Mit invertierter Maske löscht das AND den Hintergrund um das Stück und behält ihn unter dem Stück, wo das XOR beide mischt.</translation>
    </message>
    <message>
        <source>XOR with the picture itself flips the background to its negative wherever the picture is white: the cut-out must be black where it is transparent, as XOR with black changes nothing.</source>
        <translation>XOR mit dem Bild selbst kehrt den Hintergrund überall dort ins Negativ, wo das Bild weiß ist: das Ausschnittbild muss schwarz sein, wo es transparent ist, da XOR mit Schwarz nichts ändert.</translation>
    </message>
    <message>
        <source>OR sets bits instead of clearing them: around the piece everything turns white, and under it the background stays and mixes with the piece.</source>
        <translation>OR setzt Bits, statt sie zu löschen: um das Stück wird alles weiß, und darunter bleibt der Hintergrund und mischt sich mit dem Stück.</translation>
    </message>
    <message>
        <source>With 254,254,254 as the key only that grey is transparent: the white background stays opaque and covers what lies under it.</source>
        <translation>Mit 254,254,254 als Schlüsselfarbe ist nur dieses Grau transparent: der weiße Hintergrund bleibt deckend und verdeckt, was darunter liegt.</translation>
    </message>
    <message>
        <source>This command made no mask from the key colour; the key matters when a picture is opened.</source>
        <translation>Dieser Befehl hat keine Maske aus der Schlüsselfarbe gemacht; die Schlüsselfarbe zählt, wenn ein Bild geöffnet wird.</translation>
    </message>
    <message>
        <source>As it was done</source>
        <translation>Wie ausgeführt</translation>
    </message>
    <message>
        <source>XOR before AND</source>
        <translation>XOR vor AND</translation>
    </message>
    <message>
        <source>Mask inverted</source>
        <translation>Maske invertiert</translation>
    </message>
    <message>
        <source>XOR with the picture itself</source>
        <translation>XOR mit dem Bild selbst</translation>
    </message>
    <message>
        <source>OR instead of AND</source>
        <translation>OR statt AND</translation>
    </message>
    <message>
        <source>Key colour 254,254,254</source>
        <translation>Schlüsselfarbe 254,254,254</translation>
    </message>
</context>
<context>
    <name>StepWindow</name>
    <message>
        <source>Velumbra - Schritt für Schritt</source>
        <translation>Velumbra - Schritt für Schritt</translation>
    </message>
    <message>
        <source>Raster operations of the last command</source>
        <translation>Rasteroperationen des letzten Befehls</translation>
    </message>
    <message>
        <source>The chosen pixel in bits</source>
        <translation>Das gewählte Pixel in Bits</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>Abspielen (Leertaste)</translation>
    </message>
    <message>
        <source>The chosen pixel (click in a panel):</source>
        <translation>Das gewählte Pixel (in ein Feld klicken):</translation>
    </message>
    <message>
        <source>What if</source>
        <translation>Was wäre, wenn</translation>
    </message>
    <message>
        <source>Nothing recorded yet: open a picture or drag a piece while this window is shown.</source>
        <translation>Noch nichts aufgezeichnet: Öffnen Sie ein Bild oder ziehen Sie ein Stück, während dieses Fenster offen ist.</translation>
    </message>
    <message>
        <source>%1 raster operations in the last command; the panels show the present. Choose a row to see them right after it.</source>
        <translation>%1 Rasteroperationen im letzten Befehl; die Felder zeigen den jetzigen Stand. Wählen Sie eine Zeile, um die Felder direkt danach zu sehen.</translation>
    </message>
    <message>
        <source>Step %1 of %2: the panels show that moment, so the picture is held and gestures and edits do nothing. Esc, closing this window or the last row returns to the present.</source>
        <translation>Schritt %1 von %2: Die Felder zeigen diesen Augenblick, daher ist das Bild angehalten, und Gesten und Bearbeitungen bewirken nichts. Esc, das Schließen dieses Fensters oder die letzte Zeile führt zum jetzigen Stand zurück.</translation>
    </message>
    <message>
        <source>Step %1 of %2 belongs to an earlier drag move, whose pictures are not kept: the rows of the last move show theirs.</source>
        <translation>Schritt %1 von %2 gehört zu einer früheren Ziehbewegung, deren Bilder nicht aufbewahrt sind: Die Zeilen der letzten Bewegung zeigen ihre.</translation>
    </message>
    <message>
        <source>That did nothing: </source>
        <translation>Das bewirkte nichts: </translation>
    </message>
    <message>
        <source>%1: %2 pixels of %3 differ from what was done</source>
        <translation>%1: %2 von %3 Pixeln weichen vom Ausgeführten ab</translation>
    </message>
    <message>
        <source>As it was done</source>
        <translation>Wie ausgeführt</translation>
    </message>
</context>
<context>
    <name>ToleranceWindow</name>
    <message>
        <source>Toleranz</source>
        <translation>Toleranz</translation>
    </message>
    <message>
        <source>Tolerance</source>
        <translation>Toleranz</translation>
    </message>
    <message>
        <source>The largest channel difference from the key that still counts as key.</source>
        <translation>Der größte Unterschied eines Kanals zur Schlüsselfarbe, der noch als Schlüsselfarbe gilt.</translation>
    </message>
    <message>
        <source>No picture is open.</source>
        <translation>Kein Bild ist geöffnet.</translation>
    </message>
    <message>
        <source>%1 transparent, %2 kept, %3 newly transparent against tolerance 0</source>
        <translation>%1 transparent, %2 erhalten, %3 neu transparent gegenüber Toleranz 0</translation>
    </message>
    <message>
        <source>%1 enclosed key pixels kept</source>
        <translation>%1 eingeschlossene Schlüsselpixel erhalten</translation>
    </message>
</context>
<context>
    <name>Toolkit</name>
    <message>
        <source>a panel cannot be %1 x %2 pixels</source>
        <translation>ein Feld kann nicht %1 x %2 Pixel groß sein</translation>
    </message>
    <message>
        <source>not enough memory for a panel of %1 x %2 pixels</source>
        <translation>nicht genug Speicher für ein Feld von %1 x %2 Pixeln</translation>
    </message>
    <message>
        <source>the picture cannot be written as %1: %2</source>
        <translation>das Bild kann nicht als %1 geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Cannot save “%1”: %2.</source>
        <translation>„%1“ kann nicht gespeichert werden: %2.</translation>
    </message>
    <message>
        <source>there is no picture to save</source>
        <translation>es gibt kein Bild zum Speichern</translation>
    </message>
    <message>
        <source>there is not enough memory to encode the picture</source>
        <translation>zum Kodieren des Bildes ist nicht genug Speicher frei</translation>
    </message>
    <message>
        <source>there is not enough memory to encode the icon</source>
        <translation>zum Kodieren des Symbols ist nicht genug Speicher frei</translation>
    </message>
    <message>
        <source>the icon has no entry of a size it can hold</source>
        <translation>das Symbol hat keinen Eintrag einer Größe, die es fassen kann</translation>
    </message>
    <message>
        <source>%1; the old contents are kept in “%2”</source>
        <translation>%1; der alte Inhalt ist in „%2“ erhalten</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine gewöhnliche Datei</translation>
    </message>
</context>
<context>
    <name>UndoRedo</name>
    <message numerus="yes">
        <source>Undo keeps at most %1 MiB: %n of the oldest steps can no longer be undone.</source>
        <translation>
            <numerusform>Rückgängig behält höchstens %1 MiB: der älteste Schritt (%n) lässt sich nicht mehr rückgängig machen.</numerusform>
            <numerusform>Rückgängig behält höchstens %1 MiB: die ältesten %n Schritte lassen sich nicht mehr rückgängig machen.</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;Rückgängig</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Wiederholen</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>there is not enough memory for it</source>
        <translation>dafür reicht der Speicher nicht</translation>
    </message>
    <message>
        <source>This step could not be done: %1. The picture is as it was.</source>
        <translation>Dieser Schritt war nicht möglich: %1. Das Bild ist wie zuvor.</translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>&amp;Ansicht</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Lupe</source>
        <translation>&amp;Lupe</translation>
    </message>
    <message>
        <source>&amp;Fast-Weiß hervorheben</source>
        <translation>&amp;Fast-Weiß hervorheben</translation>
    </message>
    <message>
        <source>&amp;Nebeneinander</source>
        <translation>&amp;Nebeneinander</translation>
    </message>
    <message>
        <source>&amp;Schritt für Schritt</source>
        <translation>&amp;Schritt für Schritt</translation>
    </message>
</context>
<context>
    <name>WindowCaption</name>
    <message>
        <source>The picture has changes that are not saved.</source>
        <translation>Das Bild hat Änderungen, die nicht gespeichert sind.</translation>
    </message>
</context>
<context>
    <name>XSelectionRead</name>
    <message>
        <source>the program that holds the clipboard refused to hand it over</source>
        <translation>das Programm, dem die Zwischenablage gehört, hat ihren Inhalt nicht herausgegeben</translation>
    </message>
    <message>
        <source>the connection to the display was lost</source>
        <translation>die Verbindung zum Bildschirm ist abgerissen</translation>
    </message>
    <message>
        <source>the program that holds the clipboard did not hand it over within %1 seconds</source>
        <translation>das Programm, dem die Zwischenablage gehört, hat ihren Inhalt nicht innerhalb von %1 Sekunden herausgegeben</translation>
    </message>
</context>
<context>
    <name>ZoomMenu</name>
    <message>
        <source>Zoom %1 %</source>
        <translation>Zoom %1 %</translation>
    </message>
    <message>
        <source>Zoom level</source>
        <translation>Zoomstufe</translation>
    </message>
</context>
<context>
    <name>tk::AskBox</name>
    <message>
        <source>Speichern</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Verwerfen</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Abbrechen</translation>
    </message>
</context>
</TS>
