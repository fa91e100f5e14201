/*
 * Tests TSettingsStorage, which reads and writes typed values under paths of the form section\key
 * in one settings file. Each test makes a file in a fresh temporary folder, opens a storage on it,
 * then checks values read back and the exact saved bytes. Other tests cover what a TSettingsUpdate
 * scope groups into one save and reloading after the file changes on disk. They also cover how
 * read-only files, failed writes, non-files and files holding no settings text are handled.
 * Helpers from settings_test_support.h inspect file states and run code in child processes.
 */
#include "player/settings_storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "player/settings_lock.h"
#include "settings_test_support.h"
#include "support/other_user.h"
#include "support/test_files.h"
#include "tags/text_codec.h"

namespace varlo::player {
namespace {

using test::Bytes;
using test::BytesOf;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// P puts a key under the frmMP3Player section. A key holding further backslashes, such as
// "F\Size", reaches a subsection.
const std::u16string kForm = u"frmMP3Player\\";
std::u16string P(const std::u16string& key) { return kForm + key; }

// Each field set here differs from the default font as it appears in kSavedFile, so a round trip
// shows that each one is written and read.
TFontRecord ValuesFont() {
  TFontRecord f;
  f.Charset = HEBREW_CHARSET;
  f.Color = clHotLight;
  f.Height = -16;
  f.Name = u"David";
  f.Pitch = fpVariable;
  f.Size = 12;
  f.Style = TFontStyles{fsItalic, fsStrikeOut};
  f.Quality = fqClearType;
  return f;
}

// What a close writes, in the order it writes it.
void Save(TSettingsStorage& st, bool gridVisible) {
  // All writes below fall in one update, so the file is written once, when the function returns.
  TSettingsUpdate update(st);
  st.WriteInteger(P(u"FormVersion"), 0);
  st.WriteInteger(P(u"ShowCmd"), 1);
  st.WriteInteger(P(u"Flags"), 0);
  st.WriteInteger(P(u"PixelsPerInch"), 96);
  // Four integers are stored as comma-separated decimals on one line.
  st.WriteFourIntegers(P(u"MinMaxPos"), {-1, -1, -1, -1});
  st.WriteFourIntegers(P(u"NormPos"), {100, 50, 900, 650});
  st.WriteColor(P(u"ColorBox1_Selected"), 0x123456);
  st.WriteInteger(P(u"btnAutoContinue_ImageIndex"), 1);
  st.WriteBoolean(P(u"Panel1_Visible"), true);
  st.WriteBoolean(P(u"Panel2_Visible"), true);
  st.WriteBoolean(P(u"cxGrid1_Visible"), gridVisible);
  st.WriteInteger(P(u"TrackBar1_Position"), 50);
  st.WriteInteger(P(u"TrackBar2_Position"), 0);
  st.WriteInteger(P(u"TrackBar3_Position"), 120);
  st.WriteInteger(P(u"TrackBar4_Position"), 800);
  // A font is not one value. Its key names a subsection of its own, with style flags in a further
  // Style subsection, and both are placed after the form's section.
  st.WriteFont(P(u"LabelPropertiesForm_Font"), TFontRecord{});
  st.WriteFont(P(u"LabelPropertiesFormValues_Font"), ValuesFont());
  st.WriteBoolean(P(u"ColorBox1_Visible"), true);
  st.WriteBoolean(P(u"Image2_Visible"), false);
  st.WriteBoolean(P(u"Image4_Visible"), true);
  st.WriteBoolean(P(u"TrackBar3_Visible"), true);
}

// The exact bytes Save gives a new file. Plain keys come in write order in one section, and each
// font moves to its own two sections after it. Booleans appear as TRUE and FALSE, and the colour
// 0x123456 as its decimal 1193046. A blank line closes every section.
const char kSavedFile[] =
    "[frmMP3Player]\nFormVersion=0\nShowCmd=1\nFlags=0\nPixelsPerInch=96\n"
    "MinMaxPos=-1,-1,-1,-1\nNormPos=100,50,900,650\nColorBox1_Selected=1193046\n"
    "btnAutoContinue_ImageIndex=1\nPanel1_Visible=TRUE\nPanel2_Visible=TRUE\n"
    "cxGrid1_Visible=FALSE\nTrackBar1_Position=50\nTrackBar2_Position=0\n"
    "TrackBar3_Position=120\nTrackBar4_Position=800\nColorBox1_Visible=TRUE\n"
    "Image2_Visible=FALSE\nImage4_Visible=TRUE\nTrackBar3_Visible=TRUE\n\n"
    "[frmMP3Player\\LabelPropertiesForm_Font]\nCharset=DEFAULT_CHARSET\nColor=clWindowText\n"
    "Height=-11\nName=Tahoma\nOrientation=0\nPitch=fpDefault\nSize=8\nQuality=fqDefault\n\n"
    "[frmMP3Player\\LabelPropertiesForm_Font\\Style]\nfsBold=FALSE\nfsItalic=FALSE\n"
    "fsUnderline=FALSE\nfsStrikeOut=FALSE\n\n"
    "[frmMP3Player\\LabelPropertiesFormValues_Font]\nCharset=HEBREW_CHARSET\nColor=clHotLight\n"
    "Height=-16\nName=David\nOrientation=0\nPitch=fpVariable\nSize=12\nQuality=fqClearType\n\n"
    "[frmMP3Player\\LabelPropertiesFormValues_Font\\Style]\nfsBold=FALSE\nfsItalic=TRUE\n"
    "fsUnderline=FALSE\nfsStrikeOut=TRUE\n\n";

TEST(SettingsStorageTest, FirstRunThenSaveWritesTheFileOnceInOrder) {
  TempDir dir;
  const std::string path = dir.File("VarloPlayer.ini");
  TSettingsStorage st(path);
  bool grid = true;
  // On a file that does not exist, a Try read reports rsMissing and leaves the output variable as
  // it was.
  EXPECT_EQ(st.TryReadBoolean(P(u"cxGrid1_Visible"), grid), rsMissing);
  EXPECT_TRUE(grid);
  EXPECT_EQ(st.ReadInteger(P(u"FormVersion"), 0), 0);
  // A file not yet created is still writable, so ReadOnly is false.
  EXPECT_FALSE(st.ReadOnly());
  {
    TSettingsUpdate update(st);
    st.WriteInteger(P(u"FormVersion"), 0);
    EXPECT_FALSE(Exists(path)) << "written only when the update closes";
  }
  // Save rewrites FormVersion in its own update. The file must then match kSavedFile byte for byte
  // and leave no temporary files.
  Save(st, false);
  EXPECT_EQ(ReadFileBytes(path), BytesOf(kSavedFile));
  EXPECT_EQ(st.LastWriteError(), 0);
  EXPECT_TRUE(NoTemporaryFiles(dir.Path()));

  // Another run reads back what this one saved; the grid starts hidden.
  TSettingsStorage next(path);
  EXPECT_FALSE(next.ReadBoolean(P(u"cxGrid1_Visible"), true));
  EXPECT_EQ(next.ReadColor(P(u"ColorBox1_Selected"), clBlack), 0x123456);
  EXPECT_EQ(next.ReadFourIntegers(P(u"NormPos"), {}), (TFourIntegers{100, 50, 900, 650}));
  TFontRecord values, labels;
  // labels starts with a non-default Size, so only a successful read can set it back to the
  // default.
  labels.Size = 99;
  EXPECT_EQ(next.TryReadFont(P(u"LabelPropertiesFormValues_Font"), values), rsRead);
  EXPECT_EQ(values, ValuesFont());
  EXPECT_EQ(next.TryReadFont(P(u"LabelPropertiesForm_Font"), labels), rsRead);
  EXPECT_EQ(labels, TFontRecord{});
}

TEST(SettingsStorageTest, HandEditedValuesReadAsMeantOrGiveTheDefault) {
  struct Case {
    const char* Text;
    TReadStatus Status;
    bool Value;  // what ReadBoolean(…, dflt) gives for either default
  };
  // Booleans read as words in any case or as numbers. Anything else is rsInvalid, and ReadBoolean
  // then returns the caller's default.
  const Case cases[] = {{"yes", rsRead, true},       {"2", rsRead, true},   {"0", rsRead, false},
                        {"Y", rsRead, true},         {"no", rsRead, false}, {"TRUE", rsRead, true},
                        {"maybe", rsInvalid, false}, {"", rsInvalid, false}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("VarloPlayer.ini");
    // The key is written in lower case with spaces around '=', so the read also shows that lookups
    // ignore case and trim.
    WriteFileBytes(path, BytesOf(std::string("[frmMP3Player]\npanel1_visible = ") + c.Text +
                                 "\nUnknownKey=kept\n[Elsewhere]\nX=1\n"));
    TSettingsStorage st(path);
    // out starts opposite to the expected value, so an output left untouched is told apart from
    // one that was read.
    bool out = !c.Value;
    EXPECT_EQ(st.TryReadBoolean(P(u"Panel1_Visible"), out), c.Status) << c.Text;
    EXPECT_EQ(out, c.Status == rsRead ? c.Value : !c.Value) << c.Text;
    const bool converts = c.Status == rsRead;
    EXPECT_EQ(st.ReadBoolean(P(u"Panel1_Visible"), true), converts ? c.Value : true) << c.Text;
    EXPECT_EQ(st.ReadBoolean(P(u"Panel1_Visible"), false), converts ? c.Value : false) << c.Text;
  }
  // Unknown keys and sections survive a save; the hand-written spelling of a key is kept.
  TempDir dir;
  const std::string path = dir.File("VarloPlayer.ini");
  // After the writes, the comment line is gone and Elsewhere keeps only its header, while
  // UnknownKey and the lower-case spelling of panel1_visible stay.
  WriteFileBytes(path, BytesOf("; note\n[frmMP3Player]\npanel1_visible=yes\nUnknownKey=kept\n"
                               "[Elsewhere]\nX=1\n"));
  TSettingsStorage st(path);
  // Each write outside an update saves at once, so the file below reflects all three calls.
  st.WriteBoolean(P(u"Panel1_Visible"), false);
  st.WriteInteger(P(u"TrackBar1_Position"), 7);
  st.DeleteValue(u"Elsewhere\\X");
  EXPECT_EQ(ReadFileBytes(path),
            BytesOf("[frmMP3Player]\npanel1_visible=FALSE\nUnknownKey=kept\nTrackBar1_Position=7\n"
                    "\n[Elsewhere]\n\n"));
}

TEST(SettingsStorageTest, FontReadingStopsAtTheFirstValueThatDoesNotConvert) {
  struct Case {
    const char* Section;
    TReadStatus Status;
    TFontRecord Expected;
  };
  TFontRecord stopped;  // Charset and Color read, then Height stops it
  stopped.Charset = HEBREW_CHARSET;
  stopped.Color = clRed;
  TFontRecord boldOnly;
  boldOnly.Style = TFontStyles{fsBold};
  TFontRecord badQuality = stopped;
  badQuality.Height = 20;
  badQuality.Name = u"Arial";
  // A font is expected to read in order Charset, Color, Height, Name, stopping at the first field
  // that fails and keeping the earlier ones. Numbers are accepted for charset and colour. A font
  // with only a Style subsection still reads as rsRead, and one with neither section is rsMissing.
  const Case cases[] = {
      {"[frmMP3Player\\F]\nCharset=hebrew_charset\nColor=clRed\nHeight=big\nName=Arial\n",
       rsInvalid, stopped},
      {"[frmMP3Player\\F\\Style]\nfsBold=yes\n", rsRead, boldOnly},
      {"[frmMP3Player\\F]\nCharset=177\nColor=255\nHeight=20\nName=Arial\nQuality=fqBest\n",
       rsInvalid, badQuality},
      {"[frmMP3Player\\G]\nName=Arial\n", rsMissing, TFontRecord{}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("VarloPlayer.ini");
    WriteFileBytes(path, BytesOf(c.Section));
    TSettingsStorage st(path);
    TFontRecord font;
    EXPECT_EQ(st.TryReadFont(P(u"F"), font), c.Status) << c.Section;
    // font starts as the default record, so Expected shows exactly which fields were filled before
    // the stop.
    EXPECT_EQ(font, c.Expected) << c.Section;
  }
}

TEST(SettingsStorageTest, ReloadsWhenTheModificationTimeChanges) {
  for (bool touched : {true, false}) {
    TempDir dir;
    const std::string path = dir.File("VarloPlayer.ini");
    WriteFileBytes(path, BytesOf("[frmMP3Player]\nTrackBar1_Position=10\n"));
    // Fixed timestamps replace waiting for the clock, so the test does not depend on how fine the
    // file-time resolution is.
    SetMtime(path, 1600000000);
    TSettingsStorage st(path);
    EXPECT_EQ(st.ReadInteger(P(u"TrackBar1_Position"), -1), 10);
    // Rewritten in place, same size and file: only the time tells.
    WriteFileBytes(path, BytesOf("[frmMP3Player]\nTrackBar1_Position=55\n"));
    SetMtime(path, touched ? 1600000007 : 1600000000);
    // The rewrite keeps the size and the file. The storage sees 55 only when the modification time
    // differs, and otherwise keeps the loaded 10.
    EXPECT_EQ(st.ReadInteger(P(u"TrackBar1_Position"), -1), touched ? 55 : 10);
  }
}

TEST(SettingsStorageTest, ReadOnlyFileIsNeverWritten) {
  TempDir dir;
  const std::string path = dir.File("VarloPlayer.ini");
  WriteFileBytes(path, BytesOf("[frmMP3Player]\nPanel1_Visible=TRUE\n"));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // The inode and time are kept to prove later that the file was neither replaced nor touched.
  const struct stat before = StatOf(path);
  TSettingsStorage st(path);
  // Mode 0444 makes the storage read-only. Its writes are then dropped without raising.
  EXPECT_TRUE(st.ReadOnly());
  st.WriteBoolean(P(u"Panel1_Visible"), false);
  Save(st, false);
  // The dropped write is not kept in memory either, so the read still gives TRUE.
  EXPECT_TRUE(st.ReadBoolean(P(u"Panel1_Visible"), false));
  EXPECT_EQ(ReadFileBytes(path), BytesOf("[frmMP3Player]\nPanel1_Visible=TRUE\n"));
  EXPECT_TRUE(SameFileAndTime(before, StatOf(path)));
  EXPECT_TRUE(NoTemporaryFiles(dir.Path()));
}

TEST(SettingsStorageTest, FileThatCannotBeWrittenIsLeftAsItWas) {
  TempDir dir;
  const std::string path = dir.File("VarloPlayer.ini");
  const std::string old = "[frmMP3Player]\nPanel1_Visible=TRUE\n";
  WriteFileBytes(path, BytesOf(old));
  // A full disk, as a file size limit: the new file cannot be written out.
  int status = RunInChild([&] {
    LimitFileSize(1024);
    TSettingsStorage st(path);
    st.WriteString(P(u"Big"), std::u16string(4096, u'x'));  // raises nothing
    // Exit code 0 means both facts held: a write error was recorded, and the new 4096-character
    // value is still readable from memory.
    return st.LastWriteError() != 0 && st.ReadString(P(u"Big"), u"").size() == 4096 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  // The failed save must neither replace the old file nor leave a temporary one behind.
  EXPECT_EQ(ReadFileBytes(path), BytesOf(old));
  EXPECT_TRUE(NoTemporaryFiles(dir.Path()));
}

TEST(SettingsStorageTest, SomethingOtherThanAFileIsReportedAndLeftAlone) {
  // A directory, then a FIFO, takes the settings file's place. Reads, single writes and an update
  // must all raise ESettingsError, and the entry keeps its type.
  for (bool fifo : {false, true}) {
    TempDir dir;
    const std::string path = dir.File("VarloPlayer.ini");
    ASSERT_EQ(fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
    TSettingsStorage st(path);
    EXPECT_THROW(st.ReadBoolean(P(u"Panel1_Visible"), true), ESettingsError);
    EXPECT_THROW(st.WriteBoolean(P(u"Panel1_Visible"), true), ESettingsError);
    EXPECT_THROW(Save(st, true), ESettingsError);
    EXPECT_EQ(StatOf(path).st_mode & S_IFMT, fifo ? S_IFIFO : S_IFDIR);
    EXPECT_TRUE(NoTemporaryFiles(dir.Path()));
  }
}

// A file that holds no settings text (a picture saved under its name, a
// damaged disk's block) is kept aside, not overwritten by the next save.
TEST(SettingsStorageTest, AFileThatIsNoSettingsFileIsSetAsideNotOverwritten) {
  // The first two cases hold bytes that are not settings text, though each contains something
  // shaped like a header. The third is a file over the size limit.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"binary data", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR[frmMP3Player]\nA=1\n", 31)},
      {"binary data", std::string("\xFF\xFE[\0a\0]\0\0\0", 10)},
      {"larger than the limit of 16 MiB", std::string()},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("VarloPlayer.ini");
    if (c.bytes.empty()) {
      // A sparse file: large to the reader, nothing on the disk.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      // One byte past 16 MiB, the limit named in the expected problem text.
      ASSERT_EQ(::ftruncate(fd, (std::int64_t{16} << 20) + 1), 0);
      ::close(fd);
    } else {
      WriteFileBytes(path, BytesOf(c.bytes));
    }
    // An existing .bad file makes the storage move the bad file to .bad.2 instead of overwriting
    // the older copy.
    WriteFileBytes(path + ".bad", BytesOf("an older one"));
    const Bytes kept = ReadFileBytes(path);
    TSettingsStorage st(path);
    // The set-aside file gives no values, so the default is returned. LoadProblem names the reason
    // and the new file name.
    EXPECT_TRUE(st.ReadBoolean(P(u"Panel1_Visible"), true)) << c.what;
    EXPECT_NE(st.LoadProblem().find(c.what), std::string::npos) << st.LoadProblem();
    EXPECT_NE(st.LoadProblem().find(path + ".bad.2"), std::string::npos) << st.LoadProblem();
    Save(st, false);
    // The next save writes a fresh file in the old place, while the set-aside copy keeps the
    // original bytes.
    EXPECT_EQ(ReadFileBytes(path), BytesOf(kSavedFile)) << c.what;
    EXPECT_EQ(ReadFileBytes(path + ".bad.2"), kept) << c.what;
    EXPECT_EQ(ReadFileBytes(path + ".bad"), BytesOf("an older one")) << c.what;
    // ClearLoadProblem empties the report.
    st.ClearLoadProblem();
    EXPECT_TRUE(st.LoadProblem().empty());
  }
}

TEST(SettingsStorageTest, AFileThatIsNoSettingsFileAndCannotBeSetAsideIsNeverWritten) {
  TempDir dir;
  const uid_t user = test::PlainUser();
  // The test needs a user without the test's rights, and it is skipped where that user cannot
  // enter the folder.
  if (!test::CanReach(user, dir.Path())) GTEST_SKIP() << "a plain user cannot reach the folder";
  const std::string path = dir.File("VarloPlayer.ini");
  const std::string binary("\0\x01\x02[frmMP3Player]\n", 18);
  WriteFileBytes(path, BytesOf(binary));
  // Mode 0666 lets the plain user open the file, so the failure comes from the folder, not from
  // the file.
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  // A folder the user may read but not change: the file cannot be renamed.
  ASSERT_EQ(chmod(dir.Path().c_str(), test::CanActAsAnyUser() ? 0755 : 0555), 0);
  // Each expected ESettingsError adds one. A status of 2 means the read was refused with the
  // set-aside message and the save was refused too.
  const int status = test::RunAsUser(user, [&] {
    TSettingsStorage st(path);
    int raised = 0;
    try {
      st.ReadBoolean(P(u"Panel1_Visible"), true);
    } catch (const ESettingsError& e) {
      if (std::string(e.what()).find("cannot be set aside") != std::string::npos) ++raised;
    }
    try {
      Save(st, true);
    } catch (const ESettingsError&) {
      ++raised;
    }
    return raised;
  });
  EXPECT_EQ(status, 2);
  // Write access is restored so the folder can be inspected and later removed.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
  EXPECT_EQ(ReadFileBytes(path), BytesOf(binary));
  // Neither a set-aside copy nor a temporary file was created.
  EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"VarloPlayer.ini"});
}

TEST(SettingsStorageTest, ValuesTheFileCannotHoldAreRefusedWithoutWriting) {
  TempDir dir;
  const std::string path = dir.File("VarloPlayer.ini");
  WriteFileBytes(path, BytesOf("[frmMP3Player]\nA=1\n"));
  TSettingsStorage st(path);
  // A value with line breaks would add lines of its own to the section, so it is refused before
  // anything is written.
  EXPECT_THROW(st.WriteString(P(u"A"), u"1\n[frmMP3Player]\nPanel1_Visible=FALSE"), ESettingsError);
  // A NUL would make the file read back as no text at all.
  EXPECT_THROW(st.WriteString(P(u"A"), std::u16string(u"a\0b", 3)), ESettingsError);
  // A NUL in a key is refused as well.
  EXPECT_THROW(st.WriteString(P(std::u16string(u"K\0", 2)), u"1"), ESettingsError);
  TFontRecord font;
  font.Name = u"Bad\r\nName";
  // One bad field refuses the whole font, so none of its other fields, such as Charset, is stored.
  EXPECT_THROW(st.WriteFont(P(u"LabelPropertiesForm_Font"), font), ESettingsError);
  EXPECT_EQ(ReadFileBytes(path), BytesOf("[frmMP3Player]\nA=1\n"));
  EXPECT_FALSE(st.ValueExists(P(u"LabelPropertiesForm_Font\\Charset")));
}

TEST(SettingsStorageTest, ByteOrderMarkIsHonouredAndKept) {
  TempDir dir;
  const std::string path = dir.File("VarloPlayer.ini");
  WriteFileBytes(path,
                 BytesOf("\xEF\xBB\xBF[frmMP3Player\\F]\nName=\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"
                         " \xD0\x96\n"));
  TSettingsStorage st(path);
  TFontRecord font;
  EXPECT_EQ(st.TryReadFont(P(u"F"), font), rsRead);
  // The UTF-8 mark makes the name read as Unicode, including characters from two scripts that no
  // single code page covers together.
  EXPECT_EQ(font.Name, u"\u05E9\u05DC\u05D5\u05DD \u0416");
  st.WriteInteger(P(u"F\\Size"), 11);
  // The save keeps the mark and the UTF-8 encoding and only adds Size to the existing section.
  EXPECT_EQ(ReadFileBytes(path),
            BytesOf("\xEF\xBB\xBF[frmMP3Player\\F]\nName=\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"
                    " \xD0\x96\nSize=11\n\n"));
}

}  // namespace
}  // namespace varlo::player
