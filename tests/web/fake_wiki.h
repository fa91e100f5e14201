// A fake Wikipedia API and upload server on 127.0.0.1, and small JPEG pictures.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "web/wiki_addresses.h"

namespace varlo::test {

struct TReply {
  TReply(int status = 200, std::string body = {},
         std::string contentType = "application/octet-stream", std::string location = {})
      : Status(status),
        Body(std::move(body)),
        ContentType(std::move(contentType)),
        Location(std::move(location)) {}
  int Status;
  std::string Body;
  std::string ContentType;
  std::string Location;  // sent when not empty
  bool Hang = false;     // answers only when the server goes
};

// One server; the three hosts are path prefixes of it: /he, /en and /up.
class TFakeWiki {
 public:
  TFakeWiki();
  ~TFakeWiki();
  TFakeWiki(const TFakeWiki&) = delete;
  TFakeWiki& operator=(const TFakeWiki&) = delete;

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  web::TPictureHosts Hosts() const;

  // Serves reply for a path (the request target up to "?"); others get 404.
  void Serve(const std::string& path, const TReply& reply);
  // The API path of an edition ("he" or "en") answering with body.
  void ServeApi(const std::string& edition, const std::string& body);
  // Serves reply at the file store path of a "File:" name.
  void ServePicture(const std::u16string& name, const TReply& reply);
  // The path below /up where a "File:" name lies.
  std::string PicturePath(const std::u16string& name) const;

  // Request targets as received, in order.
  std::vector<std::string> Requests() const;
  std::vector<std::string> UserAgents() const;
  bool WaitForRequests(std::size_t count, int timeoutMs) const;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool closing_ = false;
  std::map<std::string, TReply> replies_;
  std::vector<std::string> requests_;
  std::vector<std::string> agents_;
};

// A small baseline JPEG picture whose pixels are all of the given grey.
std::string MakeJpeg(int grey, int width = 16, int height = 16);

}  // namespace varlo::test
