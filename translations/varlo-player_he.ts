<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="he" sourcelanguage="en">
<context>
    <name>varlo::player::Playback</name>
    <message>
        <source>Is a directory</source>
        <translation>זוהי תיקייה</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>אינו קובץ רגיל</translation>
    </message>
</context>
<context>
    <name>varlo::player::ui::AboutBox</name>
    <message>
        <source>About VarloPlayer</source>
        <translation>אודות VarloPlayer</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>גרסה</translation>
    </message>
</context>
<context>
    <name>varlo::player::ui::CatalogueModel</name>
    <message>
        <source>RecId</source>
        <translation>מזהה רשומה</translation>
    </message>
    <message>
        <source>Order</source>
        <translation>סדר</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>שם</translation>
    </message>
    <message>
        <source>Checked</source>
        <translation>מסומן</translation>
    </message>
    <message>
        <source>FrameID</source>
        <translation>מזהה מסגרת</translation>
    </message>
</context>
<context>
    <name>varlo::player::ui::ColourBox</name>
    <message>
        <source>Black</source>
        <translation>שחור</translation>
    </message>
    <message>
        <source>Maroon</source>
        <translation>ערמוני</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>ירוק</translation>
    </message>
    <message>
        <source>Olive</source>
        <translation>זית</translation>
    </message>
    <message>
        <source>Navy</source>
        <translation>כחול כהה</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>סגול</translation>
    </message>
    <message>
        <source>Teal</source>
        <translation>טורקיז כהה</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>אפור</translation>
    </message>
    <message>
        <source>Silver</source>
        <translation>כסוף</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>אדום</translation>
    </message>
    <message>
        <source>Lime</source>
        <translation>ירוק ליים</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>צהוב</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>כחול</translation>
    </message>
    <message>
        <source>Fuchsia</source>
        <translation>פוקסיה</translation>
    </message>
    <message>
        <source>Aqua</source>
        <translation>תכלת</translation>
    </message>
    <message>
        <source>White</source>
        <translation>לבן</translation>
    </message>
    <message>
        <source>Money Green</source>
        <translation>ירוק מנטה</translation>
    </message>
    <message>
        <source>Sky Blue</source>
        <translation>כחול שמיים</translation>
    </message>
    <message>
        <source>Cream</source>
        <translation>שמנת</translation>
    </message>
    <message>
        <source>Medium Gray</source>
        <translation>אפור בינוני</translation>
    </message>
    <message>
        <source>Highlight</source>
        <translation>הדגשה</translation>
    </message>
    <message>
        <source>Hot Light</source>
        <translation>קישור פעיל</translation>
    </message>
    <message>
        <source>Button Face</source>
        <translation>רקע לחצן</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>חלון</translation>
    </message>
    <message>
        <source>Window Text</source>
        <translation>טקסט חלון</translation>
    </message>
    <message>
        <source>Highlight Text</source>
        <translation>טקסט מודגש</translation>
    </message>
    <message>
        <source>Button Text</source>
        <translation>טקסט לחצן</translation>
    </message>
    <message>
        <source>Info Background</source>
        <translation>רקע תיבת מידע</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>תפריט</translation>
    </message>
    <message>
        <source>Gray Text</source>
        <translation>טקסט אפור</translation>
    </message>
    <message>
        <source>Active Caption</source>
        <translation>כותרת פעילה</translation>
    </message>
    <message>
        <source>Button Shadow</source>
        <translation>צל לחצן</translation>
    </message>
    <message>
        <source>Custom...</source>
        <translation>מותאם אישית...</translation>
    </message>
</context>
<context>
    <name>varlo::player::ui::JumpToTrack</name>
    <message>
        <source>Jump to track</source>
        <translation>מעבר לרצועה</translation>
    </message>
    <message>
        <source>Title, artist, album or file name</source>
        <translation>שם השיר, אמן, אלבום או שם קובץ</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>ניגון</translation>
    </message>
    <message>
        <source>Play next</source>
        <translation>ניגון כרצועה הבאה</translation>
    </message>
    <message>
        <source>Remove from list</source>
        <translation>הסרה מהרשימה</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>חיפוש</translation>
    </message>
    <message>
        <source>Tracks</source>
        <translation>רצועות</translation>
    </message>
</context>
<context>
    <name>varlo::player::ui::PlayerWindow</name>
    <message>
        <source>%1 does not exist</source>
        <translation>‏‪%1‬ אינו קיים</translation>
    </message>
    <message>
        <source>%1 is a folder</source>
        <translation>‏‪%1‬ הוא תיקייה</translation>
    </message>
    <message>
        <source>%1 is not a file</source>
        <translation>‏‪%1‬ אינו קובץ</translation>
    </message>
    <message>
        <source>%1 is not an MP3 file</source>
        <translation>‏‪%1‬ אינו קובץ MP3</translation>
    </message>
    <message>
        <source>This cannot be played:</source>
        <translation>לא ניתן לנגן את הפריט הבא:</translation>
    </message>
    <message>
        <source>These cannot be played:</source>
        <translation>לא ניתן לנגן את הפריטים הבאים:</translation>
    </message>
    <message>
        <source>The track list could not be kept: %1</source>
        <translation>לא ניתן היה לשמור את רשימת הרצועות: %1</translation>
    </message>
    <message>
        <source>When VarloPlayer last closed:</source>
        <translation>בסגירה הקודמת של VarloPlayer:</translation>
    </message>
    <message>
        <source>The new language shows when VarloPlayer starts again.</source>
        <translation>השפה החדשה תוצג בהפעלה הבאה של VarloPlayer.</translation>
    </message>
    <message>
        <source>Language (from the next start)</source>
        <translation>שפה (מההפעלה הבאה)</translation>
    </message>
    <message>
        <source>The system&apos;s language</source>
        <translation>שפת המערכת</translation>
    </message>
    <message>
        <source>Save lyrics into the file</source>
        <translation>שמירת מילות השיר בקובץ</translation>
    </message>
    <message>
        <source>Show the lyrics in %1</source>
        <translation>הצגת מילות השיר בשפה: %1</translation>
    </message>
    <message>
        <source>Time the lyrics…</source>
        <translation>תזמון מילות השיר…</translation>
    </message>
    <message>
        <source>(not kept for the next start: %1)</source>
        <translation>(לא נשמר להפעלה הבאה: %1)</translation>
    </message>
    <message>
        <source>The lyrics could not be saved into &quot;%1&quot;; the file is unchanged.

%2</source>
        <translation>לא ניתן היה לשמור את מילות השיר בקובץ &quot;‪%1‬&quot;; הקובץ לא שונה.

%2</translation>
    </message>
    <message>
        <source> dB</source>
        <translation> dB</translation>
    </message>
    <message>
        <source>Elapsed time and length; click for the time remaining</source>
        <translation>הזמן שחלף ואורך הרצועה; לחיצה מציגה את הזמן שנותר</translation>
    </message>
    <message>
        <source>Shuffle: play every track once in a random order (S)</source>
        <translation>ערבוב: כל רצועה מתנגנת פעם אחת בסדר אקראי (S)</translation>
    </message>
    <message>
        <source>Repeat off, all or one</source>
        <translation>חזרה: כבויה, על הכול או על רצועה אחת</translation>
    </message>
    <message>
        <source>Shuffle on or off</source>
        <translation>הפעלה או כיבוי של הערבוב</translation>
    </message>
    <message>
        <source>Gapless playback</source>
        <translation>ניגון ללא הפסקות</translation>
    </message>
    <message>
        <source>ReplayGain</source>
        <translation>איזון עוצמה (ReplayGain)</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>כבוי</translation>
    </message>
    <message>
        <source>Track gain</source>
        <translation>לפי רצועה</translation>
    </message>
    <message>
        <source>Album gain</source>
        <translation>לפי אלבום</translation>
    </message>
    <message>
        <source>Album gain when the list plays an album in order</source>
        <translation>לפי אלבום כשהרשימה מנגנת אלבום לפי הסדר</translation>
    </message>
    <message>
        <source>Prevent clipping</source>
        <translation>מניעת עיוות (קליפינג)</translation>
    </message>
    <message>
        <source>Pre-amp</source>
        <translation>הגברה מקדימה</translation>
    </message>
    <message>
        <source>Files without gain tags</source>
        <translation>קבצים ללא תגי איזון</translation>
    </message>
    <message>
        <source>Repeat off (R)</source>
        <translation>חזרה כבויה (R)</translation>
    </message>
    <message>
        <source>Repeat the track list (R)</source>
        <translation>חזרה על רשימת הרצועות (R)</translation>
    </message>
    <message>
        <source>Repeat this track (R)</source>
        <translation>חזרה על הרצועה הזו (R)</translation>
    </message>
    <message>
        <source>Play the file named above</source>
        <translation>ניגון הקובץ ששמו מופיע למעלה</translation>
    </message>
    <message>
        <source>Speed to scroll Text</source>
        <translation>מהירות גלילת הטקסט</translation>
    </message>
    <message>
        <source>Resize Text Font size</source>
        <translation>שינוי גודל הגופן של הטקסט</translation>
    </message>
    <message>
        <source>Show or hide the tools</source>
        <translation>הצגה או הסתרה של הכלים</translation>
    </message>
    <message>
        <source>About VarloPlayer</source>
        <translation>אודות VarloPlayer</translation>
    </message>
    <message>
        <source>Continue To Next Track when done playing this one</source>
        <translation>המשך לרצועה הבאה בתום ניגון הרצועה הזו</translation>
    </message>
    <message>
        <source>Current track playing position</source>
        <translation>מיקום הניגון ברצועה הנוכחית</translation>
    </message>
    <message>
        <source>Change Music Volume</source>
        <translation>שינוי עוצמת המוזיקה</translation>
    </message>
    <message>
        <source>The settings could not be saved in %1: %2</source>
        <translation>לא ניתן היה לשמור את ההגדרות בקובץ ‪%1‬: %2</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>פתיחת תיקייה</translation>
    </message>
    <message>
        <source>Jump to track…</source>
        <translation>מעבר לרצועה…</translation>
    </message>
    <message>
        <source>Open folder…</source>
        <translation>פתיחת תיקייה…</translation>
    </message>
    <message>
        <source>Do not play next</source>
        <translation>ביטול הניגון כרצועה הבאה</translation>
    </message>
    <message>
        <source>Play next</source>
        <translation>ניגון כרצועה הבאה</translation>
    </message>
    <message>
        <source>Remove from list</source>
        <translation>הסרה מהרשימה</translation>
    </message>
    <message>
        <source>Remove missing files</source>
        <translation>הסרת קבצים חסרים</translation>
    </message>
    <message>
        <source>Clear list</source>
        <translation>ניקוי הרשימה</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>מיון לפי</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>שם השיר</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>אמן</translation>
    </message>
    <message>
        <source>Album</source>
        <translation>אלבום</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>שם הקובץ</translation>
    </message>
    <message>
        <source>Track number</source>
        <translation>מספר הרצועה</translation>
    </message>
    <message>
        <source>Save track list…</source>
        <translation>שמירת רשימת הרצועות…</translation>
    </message>
    <message>
        <source>Save track list</source>
        <translation>שמירת רשימת הרצועות</translation>
    </message>
    <message>
        <source>Track list</source>
        <translation>רשימת רצועות</translation>
    </message>
    <message>
        <source>M3U8 playlists (*.m3u8)</source>
        <translation>רשימות השמעה M3U8‏ (*.m3u8)</translation>
    </message>
    <message>
        <source>The track list could not be saved in %1: %2</source>
        <translation>לא ניתן היה לשמור את רשימת הרצועות בקובץ ‪%1‬: %2</translation>
    </message>
    <message>
        <source>VarloPlayer is set to remove the pictures attached to each MP3 file and its old ID3v1 tag before playing it. This rewrites your music files, and the pictures cannot be brought back.

No file has been changed yet. You can change this later with &quot;DeleteImagesFrames&quot; in the tools.</source>
        <translation>‏VarloPlayer מוגדר להסיר מכל קובץ MP3 את התמונות המצורפות אליו ואת תג ה־ID3v1 הישן שלו לפני שהוא מנגן אותו. פעולה זו משכתבת את קובצי המוזיקה שלך, ואת התמונות לא ניתן יהיה לשחזר.

אף קובץ עוד לא שונה. אפשר לשנות זאת בהמשך באמצעות &quot;DeleteImagesFrames&quot; שבכלים.</translation>
    </message>
    <message>
        <source>Keep stripping</source>
        <translation>להמשיך בהסרה</translation>
    </message>
    <message>
        <source>Leave my files alone</source>
        <translation>לא לגעת בקבצים שלי</translation>
    </message>
    <message>
        <source>Lyrics %1%2 s</source>
        <translation>מילות השיר ‪%1%2‬ שנ׳</translation>
    </message>
    <message>
        <source>The lyrics are timed: the text follows the song, not this speed</source>
        <translation>מילות השיר מתוזמנות: הטקסט עוקב אחרי השיר ולא אחרי המהירות הזו</translation>
    </message>
    <message>
        <source>The pictures could not be removed from &quot;%1&quot;; it plays unchanged.

%2</source>
        <translation>לא ניתן היה להסיר את התמונות מהקובץ &quot;‪%1‬&quot;; הוא מתנגן ללא שינוי.

%2</translation>
    </message>
    <message>
        <source>File does not exist!</source>
        <translation>הקובץ אינו קיים!</translation>
    </message>
    <message>
        <source>Can not play file!</source>
        <translation>לא ניתן לנגן את הקובץ!</translation>
    </message>
    <message>
        <source>Open files...</source>
        <translation>פתיחת קבצים...</translation>
    </message>
    <message>
        <source>Play or pause</source>
        <translation>ניגון או השהיה</translation>
    </message>
    <message>
        <source>Next track</source>
        <translation>הרצועה הבאה</translation>
    </message>
    <message>
        <source>Previous track</source>
        <translation>הרצועה הקודמת</translation>
    </message>
    <message>
        <source>Jump to track</source>
        <translation>מעבר לרצועה</translation>
    </message>
    <message>
        <source>Play the file named above; with no file named, choose files (Ctrl+O)</source>
        <translation>ניגון הקובץ ששמו מופיע למעלה; אם לא צוין קובץ, בחירת קבצים (Ctrl+O)</translation>
    </message>
    <message>
        <source>Show or hide the tools (F11; Esc hides them)</source>
        <translation>הצגה או הסתרה של הכלים (F11; ‏Esc מסתיר אותם)</translation>
    </message>
    <message>
        <source>
Left, Right: 5 seconds back or on</source>
        <translation>
שמאלה, ימינה: 5 שניות אחורה או קדימה</translation>
    </message>
    <message>
        <source>
Up, Down: louder or softer</source>
        <translation>
למעלה, למטה: חזק יותר או חלש יותר</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>ניגון (רווח)</translation>
    </message>
    <message>
        <source>Pause (Space)</source>
        <translation>השהיה (רווח)</translation>
    </message>
    <message>
        <source>Next track (N)</source>
        <translation>הרצועה הבאה (N)</translation>
    </message>
    <message>
        <source>Previous track (P); after the first 3 seconds, back to the start of this one</source>
        <translation>הרצועה הקודמת (P); אחרי 3 השניות הראשונות, חזרה לתחילת הרצועה הזו</translation>
    </message>
    <message>
        <source>Step: 5 seconds on (Right)</source>
        <translation>צעד: 5 שניות קדימה (חץ ימינה)</translation>
    </message>
    <message>
        <source>Back: 5 seconds back (Left)</source>
        <translation>חזרה: 5 שניות אחורה (חץ שמאלה)</translation>
    </message>
    <message>
        <source>Eject: open files (Ctrl+O)</source>
        <translation>הוצאה: פתיחת קבצים (Ctrl+O)</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>פתיחה</translation>
    </message>
    <message>
        <source>MP3 files and playlists (*.mp3 *.MP3 *.Mp3 *.mP3 *.m3u *.m3u8 *.pls *.M3U *.M3U8 *.PLS)</source>
        <translation>קובצי MP3 ורשימות השמעה (*.mp3 *.MP3 *.Mp3 *.mP3 *.m3u *.m3u8 *.pls *.M3U *.M3U8 *.PLS)</translation>
    </message>
    <message>
        <source>Notify when a track starts</source>
        <translation>הודעה כשרצועה מתחילה</translation>
    </message>
    <message>
        <source>Track and tools</source>
        <translation>רצועה וכלים</translation>
    </message>
    <message>
        <source>The tracks to play: choose one to play it, or type the name of a file to open</source>
        <translation>הרצועות לניגון: יש לבחור רצועה כדי לנגן אותה, או להקליד שם של קובץ לפתיחה</translation>
    </message>
    <message>
        <source>File to play</source>
        <translation>קובץ לניגון</translation>
    </message>
    <message>
        <source>Tracks</source>
        <translation>רצועות</translation>
    </message>
    <message>
        <source>Plays the file named in the track list; with none named, chooses files</source>
        <translation>מנגן את הקובץ ששמו ברשימת הרצועות; אם אין שם, פותח בחירת קבצים</translation>
    </message>
    <message>
        <source>Scrolling speed</source>
        <translation>מהירות הגלילה</translation>
    </message>
    <message>
        <source>How fast the text rises</source>
        <translation>כמה מהר הטקסט עולה</translation>
    </message>
    <message>
        <source>Small letters</source>
        <translation>אותיות קטנות</translation>
    </message>
    <message>
        <source>Letter size</source>
        <translation>גודל האותיות</translation>
    </message>
    <message>
        <source>The size of the rising text&apos;s letters</source>
        <translation>גודל האותיות של הטקסט העולה</translation>
    </message>
    <message>
        <source>%1 points</source>
        <translation>%1 נקודות</translation>
    </message>
    <message>
        <source>Large letters</source>
        <translation>אותיות גדולות</translation>
    </message>
    <message>
        <source>Text colour</source>
        <translation>צבע הטקסט</translation>
    </message>
    <message>
        <source>The colour of the rising text</source>
        <translation>צבע הטקסט העולה</translation>
    </message>
    <message>
        <source>Colours</source>
        <translation>צבעים</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>כלים</translation>
    </message>
    <message>
        <source>Shows or hides the letter size, the text colour and the properties shown</source>
        <translation>מציג או מסתיר את גודל האותיות, את צבע הטקסט ואת המאפיינים המוצגים</translation>
    </message>
    <message>
        <source>Track details</source>
        <translation>פרטי הרצועה</translation>
    </message>
    <message>
        <source>Pictures</source>
        <translation>תמונות</translation>
    </message>
    <message>
        <source>The track&apos;s pictures and the band&apos;s, one after another</source>
        <translation>התמונות של הרצועה ושל הלהקה, אחת אחרי השנייה</translation>
    </message>
    <message>
        <source>Text over the pictures</source>
        <translation>טקסט על גבי התמונות</translation>
    </message>
    <message>
        <source>Property names</source>
        <translation>שמות המאפיינים</translation>
    </message>
    <message>
        <source>Property values</source>
        <translation>ערכי המאפיינים</translation>
    </message>
    <message>
        <source>Credits area</source>
        <translation>אזור הכתוביות</translation>
    </message>
    <message>
        <source>Credits</source>
        <translation>כתוביות</translation>
    </message>
    <message>
        <source>Details and lyrics</source>
        <translation>פרטים ומילות השיר</translation>
    </message>
    <message>
        <source>The track&apos;s details and lyrics, rising like film credits; with timed lyrics the caret stands on the line being sung</source>
        <translation>פרטי הרצועה ומילות השיר, עולים ככתוביות של סרט; כשמילות השיר מתוזמנות, הסמן עומד על השורה המושרת</translation>
    </message>
    <message>
        <source>Properties shown</source>
        <translation>המאפיינים המוצגים</translation>
    </message>
    <message>
        <source>The tag properties the details show: tick a row to show it, drag rows to order them</source>
        <translation>מאפייני התג שהפרטים מציגים: יש לסמן שורה כדי להציג אותה, ולגרור שורות כדי לסדר אותן</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>ניגון</translation>
    </message>
    <message>
        <source>Continue to the next track</source>
        <translation>המשך לרצועה הבאה</translation>
    </message>
    <message>
        <source>Plays the next track when this one ends</source>
        <translation>מנגן את הרצועה הבאה כשהרצועה הזו מסתיימת</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>מיקום</translation>
    </message>
    <message>
        <source>Where the track plays; moving it plays from there</source>
        <translation>המקום שבו הרצועה מתנגנת; הזזתו מנגנת משם</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 מתוך %2</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>זמן</translation>
    </message>
    <message>
        <source>Elapsed time and length; activate it for the time remaining</source>
        <translation>הזמן שעבר והאורך; הפעלה מציגה את הזמן שנותר</translation>
    </message>
    <message>
        <source>Speaker</source>
        <translation>רמקול</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>עוצמת שמע</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>Transport</source>
        <translation>בקרת ניגון</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>ניגון</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>השהיה</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>עצירה</translation>
    </message>
    <message>
        <source>After the first 3 seconds, back to the start of this track</source>
        <translation>אחרי 3 השניות הראשונות, חזרה לתחילת הרצועה הזו</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>צעד</translation>
    </message>
    <message>
        <source>5 seconds on</source>
        <translation>5 שניות קדימה</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>חזרה</translation>
    </message>
    <message>
        <source>5 seconds back</source>
        <translation>5 שניות אחורה</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>הקלטה</translation>
    </message>
    <message>
        <source>Eject</source>
        <translation>הוצאה</translation>
    </message>
    <message>
        <source>Opens files</source>
        <translation>פותח קבצים</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>חזרה</translation>
    </message>
    <message>
        <source>Off, all tracks or this one</source>
        <translation>כבויה, על כל הרצועות או על הרצועה הזו</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>ערבוב</translation>
    </message>
    <message>
        <source>Every track once, in a random order</source>
        <translation>כל רצועה פעם אחת, בסדר אקראי</translation>
    </message>
    <message>
        <source>Lyrics timing</source>
        <translation>תזמון מילות השיר</translation>
    </message>
    <message>
        <source>Keyboard focus</source>
        <translation>מיקוד המקלדת</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>מקשים</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>מקש</translation>
    </message>
    <message>
        <source>What it does</source>
        <translation>מה הוא עושה</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>Tab, Shift+Tab</source>
        <translation>Tab, Shift+Tab</translation>
    </message>
    <message>
        <source>The next or the previous control</source>
        <translation>הפקד הבא או הקודם</translation>
    </message>
    <message>
        <source>Space, Enter</source>
        <translation>רווח, Enter</translation>
    </message>
    <message>
        <source>Presses the button that has the focus</source>
        <translation>לוחץ על הכפתור שבמיקוד</translation>
    </message>
    <message>
        <source>Arrows, Page Up, Page Down</source>
        <translation>חצים, Page Up, Page Down</translation>
    </message>
    <message>
        <source>Move the bar that has the focus</source>
        <translation>מזיזים את הפס שבמיקוד</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>תפריט</translation>
    </message>
    <message>
        <source>The window&apos;s menu</source>
        <translation>תפריט החלון</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>In the track list&apos;s drop-down: removes the entry</source>
        <translation>ברשימה הנפתחת של הרצועות: מסיר את הפריט</translation>
    </message>
    <message>
        <source>Enter, Esc</source>
        <translation>Enter, Esc</translation>
    </message>
    <message>
        <source>In Jump to track: plays the chosen entry, or closes</source>
        <translation>במעבר לרצועה: מנגן את הפריט שנבחר, או סוגר</translation>
    </message>
    <message>
        <source>Delete, Q</source>
        <translation>Delete, Q</translation>
    </message>
    <message>
        <source>In Jump to track: removes the chosen entries, or plays them next</source>
        <translation>במעבר לרצועה: מסיר את הפריטים שנבחרו, או מנגן אותם בהמשך</translation>
    </message>
    <message>
        <source>Alt+Up, Alt+Down</source>
        <translation>Alt+חץ למעלה, Alt+חץ למטה</translation>
    </message>
    <message>
        <source>In Jump to track: moves the chosen entry</source>
        <translation>במעבר לרצועה: מזיז את הפריט שנבחר</translation>
    </message>
    <message>
        <source>Space, Shift+Space</source>
        <translation>רווח, Shift+רווח</translation>
    </message>
    <message>
        <source>In Time the lyrics: times the line, or the word</source>
        <translation>בתזמון מילות השיר: מתזמן את השורה, או את המילה</translation>
    </message>
    <message>
        <source>Backspace</source>
        <translation>Backspace</translation>
    </message>
    <message>
        <source>In Time the lyrics: takes the last time back</source>
        <translation>בתזמון מילות השיר: מבטל את התזמון האחרון</translation>
    </message>
    <message>
        <source>Lyrics 0.1 s sooner</source>
        <translation>מילות השיר 0.1 שנ׳ מוקדם יותר</translation>
    </message>
    <message>
        <source>Lyrics 0.1 s later</source>
        <translation>מילות השיר 0.1 שנ׳ מאוחר יותר</translation>
    </message>
    <message>
        <source>Hide the tools</source>
        <translation>הסתרת הכלים</translation>
    </message>
    <message>
        <source>Louder</source>
        <translation>חזק יותר</translation>
    </message>
    <message>
        <source>Softer</source>
        <translation>חלש יותר</translation>
    </message>
</context>
<context>
    <name>varlo::player::ui::TapAlongView</name>
    <message>
        <source>Time the lyrics - %1</source>
        <translation>תזמון מילות השיר - ‪%1‬</translation>
    </message>
    <message>
        <source>This track has no lyrics to time. Paste them here, a line as it is sung on each line:</source>
        <translation>לרצועה הזו אין מילים לתזמון. יש להדביק אותן כאן, כל שורה כפי שהיא מושרת בשורה נפרדת:</translation>
    </message>
    <message>
        <source>Start timing</source>
        <translation>התחלת התזמון</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>זמן</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>שורה</translation>
    </message>
    <message>
        <source>Tap: the next line starts now (Space)</source>
        <translation>הקשה: השורה הבאה מתחילה עכשיו (רווח)</translation>
    </message>
    <message>
        <source>Next word (Shift+Space)</source>
        <translation>המילה הבאה (Shift+רווח)</translation>
    </message>
    <message>
        <source>Take back (Backspace)</source>
        <translation>ביטול ההקשה (Backspace)</translation>
    </message>
    <message>
        <source>5 s back (Left)</source>
        <translation>5 שנ׳ אחורה (חץ שמאלה)</translation>
    </message>
    <message>
        <source>5 s on (Right)</source>
        <translation>5 שנ׳ קדימה (חץ ימינה)</translation>
    </message>
    <message>
        <source>Save into the file</source>
        <translation>שמירה בתוך הקובץ</translation>
    </message>
    <message>
        <source>Into the track&apos;s own tag, as synchronised lyrics, instead of an .lrc file beside it</source>
        <translation>בתוך התג של הרצועה עצמה, כמילים מסונכרנות, במקום בקובץ ‎.lrc לצדה</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>שמירה</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>ביטול</translation>
    </message>
    <message>
        <source>Next: %1</source>
        <translation>הבאה: %1</translation>
    </message>
    <message>
        <source>Every line is timed.</source>
        <translation>כל השורות מתוזמנות.</translation>
    </message>
    <message>
        <source>%1 of %2 lines timed</source>
        <translation>‏%1 מתוך %2 שורות תוזמנו</translation>
    </message>
    <message>
        <source>Another track plays now; the lines timed can still be saved.</source>
        <translation>כעת מתנגנת רצועה אחרת; עדיין אפשר לשמור את השורות שתוזמנו.</translation>
    </message>
    <message>
        <source>The lyrics could not be saved into &quot;%1&quot;; the file is unchanged.

%2</source>
        <translation>לא ניתן היה לשמור את מילות השיר בקובץ &quot;‪%1‬&quot;; הקובץ לא שונה.

%2</translation>
    </message>
    <message>
        <source>Time the lyrics</source>
        <translation>תזמון מילות השיר</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is there already. Replace it with the lyrics as timed now?</source>
        <translation>‏&quot;‪%1‬&quot; כבר קיים. להחליף אותו במילים כפי שתוזמנו עכשיו?</translation>
    </message>
    <message>
        <source>The timed lyrics could not be saved as &quot;%1&quot;.

%2</source>
        <translation>לא ניתן היה לשמור את המילים המתוזמנות בשם &quot;‪%1‬&quot;.

%2</translation>
    </message>
    <message>
        <source>Leave without saving? The lines timed so far are lost.</source>
        <translation>לצאת בלי לשמור? השורות שתוזמנו עד כה יאבדו.</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>יציאה</translation>
    </message>
    <message>
        <source>Go on timing</source>
        <translation>המשך התזמון</translation>
    </message>
</context>
<context>
    <name>varlo::player::ui::TransportButtons</name>
    <message>
        <source>Play</source>
        <translation>ניגון</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>השהיה</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>עצירה</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>הבאה</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>הקודמת</translation>
    </message>
    <message>
        <source>Step: 5 seconds on</source>
        <translation>צעד: 5 שניות קדימה</translation>
    </message>
    <message>
        <source>Back: 5 seconds back</source>
        <translation>חזרה: 5 שניות אחורה</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>הקלטה</translation>
    </message>
    <message>
        <source>Eject: open files</source>
        <translation>הוצאה: פתיחת קבצים</translation>
    </message>
</context>
<context>
    <name>varlo::shell::VarloApplication</name>
    <message>
        <source>Unknown error</source>
        <translation>שגיאה לא ידועה</translation>
    </message>
</context>
</TS>
