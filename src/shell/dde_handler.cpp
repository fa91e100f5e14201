#include "dde_handler.h"

#include <utility>

#include "platform/dde_channel.h"
#include "tags/text_codec.h"

namespace varlo::shell {

std::unique_ptr<TDDEHandler> DDEHandler;

namespace {

// Blanks and control characters, as a trim takes them.
QString trimmed(const QString& s) {
  int begin = 0;
  int end = s.size();
  while (begin < end && s[begin].unicode() <= u' ') ++begin;
  while (end > begin && s[end - 1].unicode() <= u' ') --end;
  return s.mid(begin, end - begin);
}

QString fromAnsi(const std::string& bytes) {
  const std::u16string text = tags::AnsiToUnicode(bytes);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TDDEHandler::TDDEHandler(const std::string& service) {
  const std::string path = platform::DdeChannelPath(service, Name().toStdString());
  if (path.empty()) return;
  FDdeServer = std::make_unique<TChannelListener>(
      [this](const platform::TChannelFrame& request, platform::TChannelFrame& reply) {
        if (request.Kind != platform::WM_DDE_EXECUTE) return false;
        const std::string data(request.Payload.begin(), request.Payload.end());
        QStringList lines;
        for (const std::string& line : platform::SplitExecuteLines(data)) lines << fromAnsi(line);
        DdeServerExecute(lines);
        reply.Kind = platform::WM_DDE_ACK;
        reply.Payload = {static_cast<std::uint8_t>(platform::kDdeAckProcessed & 0xFF),
                         static_cast<std::uint8_t>(platform::kDdeAckProcessed >> 8)};
        return true;
      });
  // Another instance serving the topic keeps it; this one only queues.
  if (!FDdeServer->Listen(path)) FDdeServer.reset();
}

TDDEHandler::~TDDEHandler() = default;

void TDDEHandler::SetOnExecuteMacro(TMacroEvent receiver) {
  FExecuteMacro = std::move(receiver);
  flush();
}

void TDDEHandler::DdeServerExecute(const QStringList& lines) {
  for (QString line : lines) {
    // Only "][" separates commands; each keeps its closing bracket.
    for (int p = line.indexOf(QStringLiteral("][")); p >= 0;
         p = line.indexOf(QStringLiteral("]["))) {
      FQueue << trimmed(line.left(p + 1));
      line.remove(0, p + 1);
    }
    FQueue << line;
  }
  flush();
}

void TDDEHandler::flush() {
  if (!FExecuteMacro || FQueue.isEmpty()) return;
  // The receiver may come back here (a nested loop); it gets each command once.
  const QStringList commands = std::exchange(FQueue, {});
  FExecuteMacro(this, commands);
}

}  // namespace varlo::shell
