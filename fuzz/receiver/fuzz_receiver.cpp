// The loop-back receiver's reading of what the browser sends: the bytes arrive over a real
// connected socket, the sender closes its side, and the receiver reads the request line, answers
// and gives the request target. What it gives is what the header promises: the second piece of
// the first line, a line longer than the limit refused, a line that isn't UTF-8 refused unanswered.
#include "core/text.h"
#include "fuzz_check.h"
#include "shell/oauth_receiver.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace chronar;

namespace {

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string secondPiece(const std::string& line) {
    std::size_t i = 0;
    for (int piece = 1;; ++piece) {
        while (i < line.size() && space(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            return {};
        }
        const std::size_t start = i;
        while (i < line.size() && !space(line[i])) {
            ++i;
        }
        if (piece == 2) {
            return line.substr(start, i - start);
        }
    }
}

} // namespace

// The receiver waits for the bytes in the event loop of the program's application object.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4 * kRequestLineLimit) {
        return 0;
    }
    const std::string sent(reinterpret_cast<const char*>(data), size);
    int ends[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0, "socketpair");
    for (std::size_t written = 0; written < sent.size();) {
        const ssize_t n = ::write(ends[0], sent.data() + written, sent.size() - written);
        FUZZ_CHECK(n > 0, "write");
        written += static_cast<std::size_t>(n);
    }
    ::shutdown(ends[0], SHUT_WR);

    const WaitOutcome outcome =
        QCoro::waitFor(answerRedirect(ends[1], std::chrono::steady_clock::now() + std::chrono::seconds(5)));
    std::string answered;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        answered.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);

    const std::size_t window = std::min(sent.size(), kRequestLineLimit);
    const std::size_t eol = sent.substr(0, window).find('\n');
    if (eol == std::string::npos && sent.size() >= kRequestLineLimit) {
        FUZZ_CHECK(!outcome.ok && outcome.text == kRequestLineTooLong, "%s", outcome.text.c_str());
        FUZZ_CHECK(answered.empty(), "answered a refused request");
        return 0;
    }
    const std::string line = eol == std::string::npos ? sent : sent.substr(0, eol + 1);
    if (!isValidUtf8(line)) {
        FUZZ_CHECK(!outcome.ok && outcome.text == kInvalidUtf8, "%s", outcome.text.c_str());
        FUZZ_CHECK(answered.empty(), "answered a refused request");
        return 0;
    }
    FUZZ_CHECK(outcome.ok, "refused: %s", outcome.text.c_str());
    FUZZ_CHECK(outcome.text == secondPiece(line), "target %s", outcome.text.c_str());
    FUZZ_CHECK(answered == oauthAnswer(), "answer %zu bytes", answered.size());
    return 0;
}
