// The addresses the picture loader asks for, and how it reads the answer: the
// hosts, form-style URL encoding, the hashed file store path, the JPEG name
// filter and the image titles of an API reply.
#pragma once

#include <string>
#include <vector>

namespace varlo::web {

// Base addresses ("scheme://host[:port]", no trailing slash) of the two API
// editions and the media upload server.
struct TPictureHosts {
  std::string HebrewApi = "https://he.wikipedia.org";
  std::string EnglishApi = "https://en.wikipedia.org";
  std::string Upload = "https://upload.wikimedia.org";

  // The defaults, each overridden by its environment variable when that is set and not empty.
  static TPictureHosts FromEnvironment();
};

inline constexpr char kHebrewApiVariable[] = "VARLO_WIKI_HE_API";
inline constexpr char kEnglishApiVariable[] = "VARLO_WIKI_EN_API";
inline constexpr char kUploadVariable[] = "VARLO_WIKI_UPLOAD";

// Letters, digits and @*._-$!'() stay, a space becomes "+", every other byte
// becomes "%" and two upper-case hexadecimal digits. The input is UTF-8.
std::string UrlEncode(const std::string& utf8);

// 32 lower-case hexadecimal digits of the MD5 digest of the text's UTF-8 bytes.
std::string Md5Hex(const std::u16string& text);

// The term with spaces as "_", for the title query and the edition choice.
std::u16string SearchTitle(const std::u16string& wikiSearchTerm);

// The address of the image query for an article title (see SearchTitle); the
// edition is Hebrew when the title holds Hebrew letters.
std::string PictureNamesAddress(const TPictureHosts& hosts, const std::u16string& title);

// The file store address of a "File:" name: spaces as "_", the prefix
// dropped, in the directories named by the digest's first one and two digits.
std::string CommonsPictureAddress(const TPictureHosts& hosts, const std::u16string& name);

// True for the extensions .jpg, .jfif, .jif and .jfi in any letter case.
bool IsJpegName(const std::u16string& name);

// The image titles of an API reply, in their order, each as "File:" + name;
// titles in the Hebrew file namespace count as "File:". Anything that is not
// such a reply gives no names.
std::vector<std::u16string> PictureNamesFromReply(const std::string& reply);

// Names the program and its version, as the Wikimedia sites ask of clients.
// Defined with the transfer (curl_get.cpp), which only the fetch helper links.
std::string UserAgent();

}  // namespace varlo::web
