// One copy through the copy engine in a process of its own, so that a test
// can run it as another Windows (Wine's AppDefaults give a copy of this
// program Windows 98): SOURCE onto DESTINATION, deferred to the restart when
// the destination is in use, its records in the working log "cvlog3.nnn" of
// LOGDIR. Prints "result R deferred D".
//
//   copy_runner LOGDIR SOURCE DESTINATION

#include <cstdio>

#include "core/installer/oplog/oplog_writer.h"
#include "installer/operations/copy_engine.h"
#include "installer/operations/install_operations.h"

int main(int argc, char** argv) {
    using namespace pellam::installer;
    if (argc != 4) return 2;
    const auto log = FileOpLogWriter::Create(argv[1], OpLogHeader{});
    if (!log) return 3;
    InstallOperations operations;
    operations.setQuiet(true);
    operations.attachWriter(*log);
    PlainFileSource source(argv[2]);
    ComparisonRule rule(0, 2);
    CreateWriter writer;
    MessageNotifier notifier;
    NoPostStep none;
    CopyJob job(source, rule, writer, notifier, none);
    job.destPath = argv[3];
    job.inUseMode = CopyJob::kDefer;
    job.showErrors = false;
    RunCopyReported(operations, job);
    operations.restoreWriter();
    log->close();
    std::printf("result %d deferred %d\n", job.result, job.deferredToRestart ? 1 : 0);
    return 0;
}
