/*
 * Runs a loopback HTTP server on its own thread, whose replies tests script by path, and builds
 * small JPEG pictures to serve. The constructor installs one catch-all GET handler, binds a free
 * port and waits until the server is listening. Serve and its helpers fill the reply table, while
 * the handler reads that table and records each request's target and User-Agent. One mutex guards
 * the table, the records and the closing flag. One condition variable wakes both WaitForRequests
 * callers and hanging handlers. The destructor releases hanging handlers before it stops the
 * server and joins its thread.
 */
#include "web/fake_wiki.h"

#include <jpeglib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace varlo::test {

TFakeWiki::TFakeWiki() {
  server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    // Replies are keyed on the target without its query, so "/en/w/api.php?titles=X" matches
    // "/en/w/api.php". The full target is still what gets recorded.
    const std::string path = req.target.substr(0, req.target.find('?'));
    TReply reply;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      requests_.push_back(req.target);
      agents_.push_back(req.get_header_value("User-Agent"));
      // Recording and notifying happen before the lookup, so a request for an unserved path still
      // counts for WaitForRequests.
      changed_.notify_all();
      const auto found = replies_.find(path);
      if (found == replies_.end()) {
        res.status = 404;
        res.set_content("<html>Not Found</html>", "text/html");
        return;
      }
      // The reply is copied under the lock and sent after the lock is released, so a concurrent
      // Serve cannot change it while it is being written.
      reply = found->second;
      if (reply.Hang) {
        // Holds the request for up to 120 seconds, or until the destructor sets closing_. wait_for
        // releases the lock meanwhile, so other requests keep being recorded and served.
        changed_.wait_for(lock, std::chrono::seconds(120), [this] { return closing_; });
        res.status = 503;
        return;
      }
    }
    res.status = reply.Status;
    if (!reply.Location.empty()) res.set_header("Location", reply.Location);
    res.set_content(reply.Body, reply.ContentType.c_str());
  });
  // A failed bind leaves no usable port for Base(), so it throws instead of going on.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() is lost on a server that has not begun listening.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TFakeWiki::~TFakeWiki() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that a hanging handler's predicate cannot miss it between its check
    // and its wait. The notify then wakes those handlers before stop().
    closing_ = true;
  }
  changed_.notify_all();
  server_.stop();
  thread_.join();
}

web::TPictureHosts TFakeWiki::Hosts() const {
  web::TPictureHosts hosts;
  hosts.HebrewApi = Base() + "/he";
  hosts.EnglishApi = Base() + "/en";
  hosts.Upload = Base() + "/up";
  return hosts;
}

void TFakeWiki::Serve(const std::string& path, const TReply& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[path] = reply;
}

void TFakeWiki::ServeApi(const std::string& edition, const std::string& body) {
  TReply reply;
  reply.Body = body;
  reply.ContentType = "application/json; charset=utf-8";
  Serve("/" + edition + "/w/api.php", reply);
}

std::string TFakeWiki::PicturePath(const std::u16string& name) const {
  const std::string address = web::CommonsPictureAddress(Hosts(), name);
  return address.substr(Base().size());
}

void TFakeWiki::ServePicture(const std::u16string& name, const TReply& reply) {
  Serve(PicturePath(name), reply);
}

std::vector<std::string> TFakeWiki::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<std::string> TFakeWiki::UserAgents() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return agents_;
}

// Returns false if fewer than count targets have arrived within timeoutMs. Every recorded request
// counts, whether it was served or got a 404.
bool TFakeWiki::WaitForRequests(std::size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return requests_.size() >= count; });
}

std::string MakeJpeg(int grey, int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width));
  // Every row is the same ramp: pixel x is (grey + 7x) mod 256, so grey 10 gives 10, 17, 24 and so
  // on. The single row pointer is written once per scanline.
  for (int x = 0; x < width; ++x) row[x] = static_cast<JSAMPLE>((grey + x * 7) & 0xFF);
  JSAMPROW rows[1] = {row.data()};
  while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, rows, 1);
  jpeg_finish_compress(&info);
  // jpeg_mem_dest allocated buffer with malloc. The bytes are copied out before the compressor is
  // destroyed, and the buffer is freed afterwards.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

}  // namespace varlo::test
