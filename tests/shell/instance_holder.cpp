// A stand-in for the program's start, for the single-instance tests:
//   instance_holder <runtime dir> <data dir> [links...]
// As the first start it prints "owner" and then "received <link>" for every link a later start hands
// over, until it is ended. A later start ends with 0 once the owner took its links, 3 when no owner
// answered, 4 when no lock could be had.
#include "shell/deep_links.h"
#include "shell/single_instance.h"

#include <QCoreApplication>

#include <cstdio>

using namespace chronar;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        return 2;
    }
    SingleInstance instance(instancePlace(QString::fromLocal8Bit(argv[1]), argv[2]));
    switch (instance.claim(linkArguments(app.arguments()), 3000)) {
    case SingleInstance::Claim::Owner:
        QObject::connect(&instance, &SingleInstance::received, [](const QStringList& urls) {
            for (const QString& url : urls) {
                std::printf("received %s\n", qUtf8Printable(url));
            }
            std::fflush(stdout);
        });
        std::printf("owner\n");
        std::fflush(stdout);
        return app.exec();
    case SingleInstance::Claim::HandedOver:
        return 0;
    case SingleInstance::Claim::NoAnswer:
        return 3;
    case SingleInstance::Claim::Unavailable:
        return 4;
    }
    return 5;
}
