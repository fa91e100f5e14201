/*
 * Checks the helpers that build Wikipedia API and Commons upload addresses, pick JPEG picture
 * names, read picture titles out of an API reply, and set up hosts and the user agent. The fixed
 * host triple below lets each address be compared as one whole string. The tests pin down the
 * encoding rules: form-style escaping where a space becomes a plus, non-ASCII text escaped as
 * percent-encoded UTF-8 bytes, and any malformed or unexpected reply yielding an empty list rather
 * than a partial one.
 */
#include "web/wiki_addresses.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace varlo::web {
namespace {

// Hebrew API host, English API host, then upload host, matching the HebrewApi, EnglishApi and
// Upload fields checked further down.
const TPictureHosts kHosts{"http://he.test", "http://en.test", "http://up.test"};

// Only letters, digits and the characters in the third case pass through; a space becomes '+', '~'
// is escaped too, and an embedded NUL becomes %00, so the length comes from the std::string and
// not from a terminator.
TEST(UrlEncodeTest, KeepsFormCharactersAndEscapesTheRestAsUtf8) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Some_Band", "Some_Band"},           {"a b", "a+b"},
      {"@*._-$!'()", "@*._-$!'()"},         {"/?&=+%#~\"", "%2F%3F%26%3D%2B%25%23%7E%22"},
      {"\xD7\x90\xD7\x91", "%D7%90%D7%91"},  // Hebrew alef bet
      {std::string("a\0b", 3), "a%00b"},    {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

// The argument is UTF-16 but the digest is taken over its UTF-8 bytes; the empty input gives the
// well-known MD5 of zero bytes.
TEST(Md5HexTest, DigestsTheUtf8Bytes) {
  EXPECT_EQ(Md5Hex(u""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex(u"Foo_bar.jpg"), "c3fb5fc3d6daa4bf648ccdf1fb4bda5f");
  EXPECT_EQ(Md5Hex(u"\u05e7\u05d5\u05d1\u05e5_\u05d0.jpg"), "d2f6a5bcda852d71ee02437608ea6fba");
}

// A term in Latin letters goes to the English edition, and its space becomes an underscore before
// escaping.
TEST(PictureNamesAddressTest, LatinTermAsksTheEnglishEdition) {
  EXPECT_EQ(PictureNamesAddress(kHosts, SearchTitle(u"Some Band")),
            "http://en.test/w/api.php?action=query&prop=images&format=json&titles=Some_Band");
}

// Hebrew letters choose the Hebrew edition; each letter turns into two escaped UTF-8 bytes, while
// the underscore from the space stays literal.
TEST(PictureNamesAddressTest, HebrewTermAsksTheHebrewEditionInUtf8) {
  EXPECT_EQ(PictureNamesAddress(kHosts, SearchTitle(u"\u05d0\u05d1 \u05d2")),
            "http://he.test/w/api.php?action=query&prop=images&format=json&titles="
            "%D7%90%D7%91_%D7%92");
}

// An empty term is not refused: it goes to the English edition with an empty titles value.
TEST(PictureNamesAddressTest, EmptyTermStillAsks) {
  EXPECT_EQ(PictureNamesAddress(kHosts, SearchTitle(u"")),
            "http://en.test/w/api.php?action=query&prop=images&format=json&titles=");
}

// "File:" is dropped and spaces become underscores; the first hex digit and the first two hex
// digits of that name's MD5 make the two folder levels, so a digest starting "c3" gives /c/c3/.
TEST(CommonsPictureAddressTest, UsesTheDigestOfTheNameWithUnderscores) {
  EXPECT_EQ(CommonsPictureAddress(kHosts, u"File:Foo bar.jpg"),
            "http://up.test/wikipedia/commons/c/c3/Foo_bar.jpg");
}

// The name is escaped as a single path segment, so its '/' becomes %2F and cannot add folders; the
// dots stay, because '.' is kept by the encoder.
TEST(CommonsPictureAddressTest, SlashesAndDotsStayInsideOneSegment) {
  const std::string address = CommonsPictureAddress(kHosts, u"File:../a/b.jpg");
  const std::string h = Md5Hex(u"../a/b.jpg");
  EXPECT_EQ(address, "http://up.test/wikipedia/commons/" + h.substr(0, 1) + "/" + h.substr(0, 2) +
                         "/..%2Fa%2Fb.jpg");
}

// Only .jpg, .jfif, .jif and .jfi count, in any letter case; .jpeg and .jpe do not. Only the last
// extension decides, and a dot in an earlier path part is ignored.
TEST(IsJpegNameTest, KeepsTheFourJpegExtensionsInAnyCase) {
  const struct {
    std::u16string name;
    bool jpeg;
  } cases[] = {
      {u"File:A.jpg", true},      {u"File:C.JPG", true},     {u"File:D.jfif", true},
      {u"File:E.Jif", true},      {u"File:F.jfi", true},     {u"File:B.svg", false},
      {u"File:G.jpeg", false},    {u"File:H.jpe", false},    {u"File:noext", false},
      {u"File:x.jpg.png", false}, {u"File:a.b/c.jpg", true}, {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsJpegName(c.name), c.jpeg);
}

TEST(PictureNamesFromReplyTest, TakesImageTitlesInOrder) {
  const std::string reply = R"({"batchcomplete":"","query":{"normalized":[{"from":"Some_Band",
      "to":"Some Band"}],"pages":{"736":{"pageid":736,"ns":0,"title":"Some Band","images":[
      {"ns":6,"title":"File:Z.jpg"},{"ns":6,"title":"File:B.svg"},{"ns":6,"title":"File:A \"x\".jpg"},
      {"ns":6,"title":"File:\u00e9t\u00e9.jpg"}]}}}})";
  EXPECT_EQ(PictureNamesFromReply(reply),
            (std::vector<std::u16string>{u"File:Z.jpg", u"File:B.svg", u"File:A \"x\".jpg",
                                         u"File:\u00e9t\u00e9.jpg"}));
}

// A title under the Hebrew file namespace is rewritten with the "File:" prefix; a title under any
// other prefix is dropped.
TEST(PictureNamesFromReplyTest, CountsTheHebrewFileNamespaceAsFile) {
  const std::string reply =
      R"({"query":{"pages":{"5":{"images":[{"title":"\u05e7\u05d5\u05d1\u05e5:\u05d0.jpg"},)"
      R"({"title":"File:B.jpg"},{"title":"\u05ea\u05d1\u05e0\u05d9\u05ea:X"}]}}}})";
  EXPECT_EQ(PictureNamesFromReply(reply),
            (std::vector<std::u16string>{u"File:\u05d0.jpg", u"File:B.jpg"}));
}

// "pages" may be an object keyed by page id or a plain array.
TEST(PictureNamesFromReplyTest, ReadsPagesGivenAsAnArray) {
  EXPECT_EQ(PictureNamesFromReply(R"({"query":{"pages":[{"images":[{"title":"File:A.jpg"}]}]}})"),
            std::vector<std::u16string>{u"File:A.jpg"});
}

TEST(PictureNamesFromReplyTest, ALongListIsReadWhole) {
  // A long array once cost quadratic time in the depth check.
  constexpr int kCount = 100000;
  // Builds one page with 100000 titles, so the reader has to finish in reasonable time and keep
  // every entry, including the last.
  std::string reply = R"({"query":{"pages":{"1":{"images":[)";
  for (int i = 0; i < kCount; ++i)
    reply += (i ? ",{\"title\":\"File:" : "{\"title\":\"File:") + std::to_string(i) + ".jpg\"}";
  reply += "]}}}}";
  const auto names = PictureNamesFromReply(reply);
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(names.back(), u"File:99999.jpg");
  // Brackets inside a title do not count as nesting.
  EXPECT_EQ(PictureNamesFromReply(R"({"query":{"pages":{"1":{"images":[{"title":"File:[[[[[[[[[[[[[[[[[[[[\"{{.jpg"}]}}}})").size(), 1u);
}

TEST(PictureNamesFromReplyTest, AnythingElseGivesNoNames) {
  // 100000 nested brackets must be refused without exhausting the stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string replies[] = {
      "",
      "<html>File:A.jpg\"</html>",
      "null",
      "[1,2]",
      R"({"query":{"pages":{"-1":{"ns":0,"title":"X","missing":""}}}})",
      R"({"query":{"pages":{"1":{"images":[1,"File:A.jpg",{"title":5},{"title":null}]}}}})",
      R"({"query":"File:A.jpg"})",
      R"({"query":{"pages":{"1":{"images":[{"title":"File:A.jpg"}]}}})",  // cut short
      R"({"query":{"pages":{"1":{"images":[{"title":"File:\ud800.jpg"}]}}}})",
      "{\"query\":{\"pages\":{\"1\":{\"images\":[{\"title\":\"File:\xff.jpg\"}]}}}}",
      deep,
  };
  // Each reply gives nothing: not JSON, null, a top-level array, a missing page, image entries
  // without string titles, a non-object query, a truncated reply (even though its titles parsed),
  // a lone surrogate escape, a raw invalid UTF-8 byte, and too-deep nesting.
  for (const auto& reply : replies)
    EXPECT_TRUE(PictureNamesFromReply(reply).empty()) << reply.substr(0, 80);
}

// Unset variables give the public https hosts; a set value replaces its default with any trailing
// slash removed, and an empty value counts as unset. The variables are cleared at the end so later
// tests in the process see the defaults.
TEST(PictureHostsTest, DefaultsAreHttpsAndEnvironmentOverridesThem) {
  ::unsetenv(kHebrewApiVariable);
  ::unsetenv(kEnglishApiVariable);
  ::unsetenv(kUploadVariable);
  const TPictureHosts defaults = TPictureHosts::FromEnvironment();
  EXPECT_EQ(defaults.HebrewApi, "https://he.wikipedia.org");
  EXPECT_EQ(defaults.EnglishApi, "https://en.wikipedia.org");
  EXPECT_EQ(defaults.Upload, "https://upload.wikimedia.org");
  ::setenv(kHebrewApiVariable, "http://127.0.0.1:1/he/", 1);
  ::setenv(kEnglishApiVariable, "http://127.0.0.1:1/en", 1);
  ::setenv(kUploadVariable, "", 1);
  const TPictureHosts set = TPictureHosts::FromEnvironment();
  EXPECT_EQ(set.HebrewApi, "http://127.0.0.1:1/he");
  EXPECT_EQ(set.EnglishApi, "http://127.0.0.1:1/en");
  EXPECT_EQ(set.Upload, "https://upload.wikimedia.org");
  ::unsetenv(kHebrewApiVariable);
  ::unsetenv(kEnglishApiVariable);
  ::unsetenv(kUploadVariable);
}

TEST(UserAgentTest, NamesTheProgramAndVersion) {
  const std::string agent = UserAgent();
  ASSERT_EQ(agent.rfind("VarloPlayer/", 0), 0u) << agent;
  // "VarloPlayer/" is 12 characters long, so index 12 is the first character of the version.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(agent[12]))) << agent;
  EXPECT_NE(agent.find("libcurl/"), std::string::npos) << agent;
}

}  // namespace
}  // namespace varlo::web
