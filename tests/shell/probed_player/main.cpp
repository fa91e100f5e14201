// The player as the shell's tests run it: the program itself, plus the probe
// requests and the start-up hold of player_probes.h.
#include <QFile>
#include <QMessageBox>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "player/file_names.h"
#include "player/ui/player_window.h"
#include "probed_player/player_probes.h"
#include "shell/hand_off.h"
#include "shell/program.h"

namespace {

using varlo::player::ui::PlayerWindow;
using varlo::shell::HandOffReceiver;
using namespace varlo::shell::test;

// Builds the probeState reply from the window, its playback and the receiver's counters, one
// "key\tvalue" line for each fact, in the order of the statements below.
QByteArray stateText(PlayerWindow& w, const HandOffReceiver& receiver) {
  const varlo::player::Playback& p = *w.playback();
  QString out;
  // One entry line per track list entry, in list order. An empty list writes none, so the first
  // line is then "file".
  for (int i = 0; i < p.tracks()->count(); ++i)
    out += QStringLiteral("entry\t") + p.tracks()->text(i) + u'\n';
  out += QStringLiteral("file\t") + p.currentFile() + u'\n';
  // 1 only in the Playing state. The state line further down gives the raw state number for every
  // case.
  out += QStringLiteral("playing\t%1\n").arg(p.state() == varlo::player::Playback::Playing ? 1 : 0);
  out += QStringLiteral("fileIndex\t%1\n").arg(p.fileIndex());
  out += QStringLiteral("current\t%1\n").arg(p.current());
  out += QStringLiteral("texts\t%1\n").arg(receiver.textMessages());
  out += QStringLiteral("front\t%1\n").arg(receiver.frontRequests());
  out += QStringLiteral("minimized\t%1\n").arg(w.isMinimized() ? 1 : 0);
  out += QStringLiteral("speed\t%1\n").arg(w.speedBar()->position());
  out += QStringLiteral("volume\t%1\n").arg(w.volumeBar()->position());
  out += QStringLiteral("state\t%1\n").arg(int(p.state()));
  out += QStringLiteral("position\t%1\n").arg(p.position());
  out += QStringLiteral("question\t%1\n").arg(w.stripQuestion() ? 1 : 0);
  out += QStringLiteral("active\t%1\n").arg(w.isActiveWindow() ? 1 : 0);
  // The interface's language as the window shows it.
  out += QStringLiteral("speedHint\t%1\n").arg(w.speedBar()->toolTip());
  out += QStringLiteral("rightToLeft\t%1\n").arg(w.isRightToLeft() ? 1 : 0);
  out += QStringLiteral("topBarShown\t%1\n").arg(w.topBar()->isVisible() ? 1 : 0);
  out += QStringLiteral("bottomBarShown\t%1\n").arg(w.bottomBar()->isVisible() ? 1 : 0);
  // Where a part lies in the window: "x y width height".
  const auto place = [&w](const QString& key, const QWidget* part) {
    // mapTo turns the part's own origin into window coordinates, so nesting inside other widgets
    // does not matter. For example, a part 800 by 300 whose top left lies 40 pixels below the
    // window's top left reads "roll\t0 40 800 300".
    const QRect r(part->mapTo(&w, QPoint(0, 0)), part->size());
    return QStringLiteral("%1\t%2 %3 %4 %5\n")
        .arg(key)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
  };
  out += place(QStringLiteral("topBar"), w.topBar());
  out += place(QStringLiteral("roll"), w.scrollArea());
  // The note is used without a null check, so the window must always have one, even while it is
  // hidden.
  const QWidget* note = w.lyricsShiftNote();
  out += place(QStringLiteral("shiftNote"), note);
  out += QStringLiteral("shiftNoteShown\t%1\n").arg(note->isVisible() ? 1 : 0);
  // The texts of the message boxes open over the window, lines joined by " | ".
  QStringList messages;
  // Only visible boxes count, and boxes are joined by " || ". With none open the line is just
  // "messages\t".
  for (const QMessageBox* box : w.findChildren<QMessageBox*>())
    if (box->isVisible()) messages << box->text().split(u'\n').join(QStringLiteral(" | "));
  out += QStringLiteral("messages\t") + messages.join(QStringLiteral(" || ")) + u'\n';
  // 0 while start-up still runs (it takes requests in before the event loop).
  out += QStringLiteral("started\t%1\n").arg(QThread::currentThread()->loopLevel() > 0 ? 1 : 0);
  // File names as the bytes they are.
  return QByteArray::fromStdString(varlo::player::FileNameBytes(out));
}

// Returns at once when the variable is unset or empty. Otherwise it polls every 10 ms while the
// named file exists and gives up after 3000 polls, about 30 s. The wait blocks the calling thread
// and runs no events meanwhile.
void holdStartup() {
  const char* hold = std::getenv(kHoldStartupVariable);
  if (!hold || !*hold) return;
  // decodeName reads the variable's bytes in the local file-name encoding.
  for (int i = 0; i < 3000 && QFile::exists(QFile::decodeName(hold)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

// Runs the ordinary program and adds only the probe requests, which are registered once the window
// is ready.
int main(int argc, char** argv) {
  varlo::shell::ProgramAdditions additions;
  // The handlers keep references to window and receiver, so both must outlive any request the
  // receiver still answers.
  additions.windowReady = [](PlayerWindow& window, HandOffReceiver& receiver) {
    using varlo::platform::TChannelFrame;
    receiver.addRequest(probeState,
                        [&window, &receiver](const TChannelFrame&, TChannelFrame& reply) {
                          // Copies the text's bytes into the reply's payload, and the request
                          // always succeeds.
                          const QByteArray text = stateText(window, receiver);
                          reply.Payload.assign(text.begin(), text.end());
                          return true;
                        });
    receiver.addRequest(probeMinimize, [&window](const TChannelFrame&, TChannelFrame&) {
      window.showMinimized();
      return true;
    });
    // The payload is the file name in UTF-8, taken with its size, so it needs no terminator. The
    // request fails when the PNG cannot be saved.
    const auto grabInto = [](QWidget* control, const TChannelFrame& request) {
      const QString file = QString::fromUtf8(reinterpret_cast<const char*>(request.Payload.data()),
                                             static_cast<qsizetype>(request.Payload.size()));
      return control->grab().toImage().save(file, "PNG");
    };
    receiver.addRequest(probeGrabTopBar,
                        [&window, grabInto](const TChannelFrame& request, TChannelFrame&) {
                          return grabInto(window.topBar(), request);
                        });
    receiver.addRequest(probeGrabRoll,
                        [&window, grabInto](const TChannelFrame& request, TChannelFrame&) {
                          return grabInto(window.scrollArea(), request);
                        });
    receiver.addRequest(probePlayPause, [&window](const TChannelFrame&, TChannelFrame&) {
      window.playback()->playPause();
      return true;
    });
    receiver.addRequest(probeLyricsSooner, [&window](const TChannelFrame&, TChannelFrame&) {
      // A step of -1 moves the timed lyrics sooner.
      window.shiftLyrics(-1);
      return true;
    });
    receiver.addRequest(probeClose, [&window](const TChannelFrame&, TChannelFrame&) {
      window.close();
      return true;
    });
    // The hold comes only after every request is registered, so a request arriving during it finds
    // its handler.
    holdStartup();
  };
  return varlo::shell::runProgram(argc, argv, additions);
}
