#include "shell/app.h"

#include "shell/autostart.h"
#include "shell/logging.h"
#include "shell/oauth_commands.h"
#include "shell/process.h"
#include "shell/signal_quit.h"
#include "shell/single_instance.h"
#include "shell/startup_placement.h"
#include "shell/state_file.h"
#include "shell/tray.h"
#include "shell/window_commands.h"
#include "shell/window_set.h"

#include <QApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdio>
#include <optional>

namespace chronar {

namespace fs = std::filesystem;

Shell::Shell(Options options)
    : options_(std::move(options)), deepLinks_(options_.startUrls), pagesRoot_(std::make_unique<QObject>()) {
    fs::path storeFile;
    try {
        storeFile = options_.dataDir() / kLocalStoreFileName;
    } catch (const std::exception& e) {
        shellLog()->warn("no data directory, the local store can't be used: {}", e.what());
    }
    store_ = std::make_unique<LocalStore>(storeFile);
    if (options_.handleSignals) {
        signalQuit_ = std::make_unique<SignalQuit>();
    }
}

Shell::~Shell() {
    releaseScreen();
    pagesRoot_.reset();
}

WindowOps* Shell::windowOps() {
    return shellWindows_.get();
}

void Shell::createWindowSet() {
    shellWindows_ = std::make_unique<ShellWindows>(windows(), &bus_);
    shellWindows_->showInitial();
    shellLog()->info("window set: {} windows created", windows().size());
}

void Shell::runSetupStep(std::optional<ActivitySources> probeSources) {
    if (!shellWindows_) {
        throw FatalConfigError("strip window");
    }
    startupPlacement(*shellWindows_);
    tray_ = std::make_unique<Tray>(shellWindows_.get(), bus_);
    ActivityProbe::Options probeOptions;
    if (probeSources) {
        probeOptions.sources = std::move(*probeSources);
    }
    probe_ = std::make_unique<ActivityProbe>(bus_, std::move(probeOptions));
    probe_->start();
}

void Shell::releaseScreen() {
    // Nothing reports any more, then the windows go while the pages their views read still exist.
    probe_.reset();
    tray_.reset();
    shellWindows_.reset();
}

void Shell::start(const StartHooks& hooks) {
    auto log = shellLog();
    // Step 2, the opener: kept in the options and used by the commands below.
    // Step 3: the empty OauthState is a member, created with the shell.
    // Step 4, the updater, for this very program.
    updater_ = std::make_unique<Updater>(
        Updater::Options{options_.config.apiBaseUrl, options_.config.updaterPubkey, programVersion(),
                         QCoreApplication::applicationFilePath().toStdString()});
    // Step 6, deep links: the facility is a member, made with the start links; later starts reach
    // it through the single-instance socket (runChronar).
    // Step 5, process restart: restartProcess() marks it, runChronar() runs it after the quit.
    // Step 7: start at login, for this very program.
    autostart_ = makeAutostart(options_.config.appId, QCoreApplication::applicationFilePath().toStdString());

    // Step 9: the command handler.
    registerStateFileCommands(commands_, options_.dataDir);
    registerShellServices(commands_, {options_.opener, options_.logDir});
    registerSignInCommands(commands_, oauth_, options_.config);
    registerWindowCommands(commands_, [this] { return windowOps(); });

    // Step 10: the windows, their pages, then the setup step.
    if (hooks.createWindows) {
        hooks.createWindows(*this);
    } else {
        log->info("window set: {} windows configured, none created in this build", windows().size());
    }
    if (hooks.createPages) {
        hooks.createPages(*this);
    }
    requireStrip(windows());
    if (hooks.setup) {
        hooks.setup(*this);
    }
}

int Shell::exec() {
    QTimer::singleShot(0, [] { shellLog()->info("event loop running"); });
    const int code = QCoreApplication::exec();
    releaseScreen();
    // The pages saved on aboutToQuit; what they broadcast meanwhile is still queued. Broadcasts
    // from those listeners go to the next round, so give it a few.
    for (int round = 0; round < 3; ++round) {
        bus_.drain();
    }
    pagesRoot_.reset();
    bus_.drain();
    return code;
}

namespace {

// Overlays place themselves in global coordinates, which Wayland doesn't allow: run on X11 (or
// XWayland) whenever there is an X display and nobody chose a platform.
// Returns false when there is no display at all, where Qt would abort.
bool choosePlatform() {
#ifdef Q_OS_MACOS
    return true;
#else
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        return true;
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

#ifdef CHRONAR_TEST_TRUST
// Test builds only: the whole-program tests' fake HTTPS servers have self-signed certificates,
// trusted through this variable. Release builds don't read it.
void trustTestCertificates(spdlog::logger& log) {
    const QString file = qEnvironmentVariable("CHRONAR_TEST_CA_FILE");
    if (file.isEmpty()) {
        return;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(file);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    log.warn("test build: {} certificate(s) of {} trusted", certificates.size(), file.toStdString());
}
#endif

} // namespace

int runChronar(int& argc, char** argv, const StartHooks& hooks) {
    // Before Qt takes its own options out of them: a restart passes them on unchanged.
    const std::vector<std::string> arguments(argv, argv + argc);
#ifdef SIGXFSZ
    // A write past the file size limit (setrlimit RLIMIT_FSIZE) would end the program with this
    // signal; ignored, the write fails with EFBIG like one on a full disk, and the next save retries.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Step 1: logging, before anything else.
    const Config config = Config::fromEnvironment();
    std::optional<fs::path> logDir;
    std::string logDirProblem;
    try {
        logDir = logDirectory(config.appId);
    } catch (const std::exception& e) {
        logDirProblem = e.what();
    }
    auto log = setupLogging(logDir);
    log->info("{} {} starting", kProductName, programVersion());
    if (!logDirProblem.empty()) {
        log->warn("no log directory: {}", logDirProblem);
    }
    log->info("configuration: {}", config.summary());
    if (!config.refusedApiBaseUrl.empty()) {
        log->warn("the server address {} is refused: tokens go over https only (plain http only to this "
                  "machine); running on the sample data",
                  config.refusedApiBaseUrl);
    }

    if (!choosePlatform()) {
        log->critical("fatal: no display (DISPLAY and WAYLAND_DISPLAY are not set); run under xvfb-run "
                      "or set QT_QPA_PLATFORM");
        spdlog::shutdown();
        return 1;
    }

    // On X11 every flush through shared memory waits for the server to be done with the buffer: a
    // round trip, and so two more wake-ups, per repaint. This program's repaints are small (the
    // strip's clock, a status dot, a frame band), so copying them over the socket is cheaper.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }

    int code = 1;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(kProductName);
        QApplication::setApplicationVersion(QString::fromUtf8(programVersion()));
        QApplication::setDesktopFileName(QString::fromStdString(config.appId));
        // Windows are hidden and closed all day; only a quit ends the program.
        QApplication::setQuitOnLastWindowClosed(false);
#ifdef CHRONAR_TEST_TRUST
        trustTestCertificates(*log);
#endif

        const std::string appId = config.appId;
        const QStringList links = linkArguments(QCoreApplication::arguments());
        // One running program per user and data folder; a later start hands its links over and
        // ends here, before any window or store is opened.
        std::unique_ptr<SingleInstance> instance;
        try {
            if (const auto runtime = runtimeDirectory()) {
                instance = std::make_unique<SingleInstance>(instancePlace(*runtime, dataDirectory(appId)));
                switch (instance->claim(links)) {
                case SingleInstance::Claim::Owner:
                    if (!instance->problem().isEmpty()) {
                        log->warn("later starts can't reach this one: {}", instance->problem().toStdString());
                    }
                    break;
                case SingleInstance::Claim::HandedOver:
                    log->info("already running: {} link(s) handed over", links.size());
                    spdlog::shutdown();
                    return 0;
                case SingleInstance::Claim::NoAnswer:
                    log->critical("fatal: another start holds the lock: {}",
                                  instance->problem().toStdString());
                    spdlog::shutdown();
                    return 1;
                case SingleInstance::Claim::Unavailable:
                    log->warn("not limited to one running program: {}", instance->problem().toStdString());
                    instance.reset();
                    break;
                }
            } else {
                log->warn("no runtime folder: not limited to one running program");
            }
        } catch (const std::exception& e) {
            log->warn("not limited to one running program: {}", e.what());
            instance.reset();
        }
        try {
            Shell shell({config, [appId] { return dataDirectory(appId); },
                         [appId] { return logDirectory(appId); }, systemOpener(), true, links});
            if (instance) {
                QObject::connect(instance.get(), &SingleInstance::received, &shell.deepLinks(),
                                 &DeepLinks::open);
            }
            shell.start(hooks);
            code = shell.exec();
        } catch (const std::exception& e) {
            log->critical("fatal: {}", e.what());
            code = 1;
        }
    }
    const std::optional<std::string> restart = code == 0 ? pendingRestart() : std::nullopt;
    if (restart) {
        log->info("restart: starting {}", *restart);
    }
    log->info("exit code {}", code);
    spdlog::shutdown();
    if (restart) {
        // Everything is saved and released: the new program takes over this process.
        std::vector<std::string> next = arguments;
        if (next.empty()) {
            next.push_back(*restart);
        }
        next.front() = *restart;
        const std::string failure = execProgram(*restart, next);
        std::fprintf(stderr, "chronar: restart into %s failed: %s\n", restart->c_str(), failure.c_str());
        return 1;
    }
    return code;
}

} // namespace chronar
