#pragma once
// A log writer into memory that refuses its records from a chosen one on
// (counted from 1; 0: none), as a log on a disk that has filled up does.
// What it holds reads back as the uninstaller reads a log.

#include "core/installer/oplog/oplog.h"

namespace pellam::test {

class RefusingOpLog : public installer::StreamOpLogWriter {
public:
    explicit RefusingOpLog(int refuseFrom, bool diskFull = false) : refuseFrom_(refuseFrom), diskFull_(diskFull) {
        installer::OpLogHeader header;
        header.writeRecord(out_);
        setStream(&out_);
    }
    bool lastFailureWasDiskFull() const override { return diskFull_ && refused_; }
    // Records offered so far, the refused ones included.
    int offered() const { return offered_; }
    // False when what it holds does not read whole.
    bool read(installer::OpLogRecordList& records) const {
        installer::MemoryInputStream in(out_.bytes());
        installer::OpLogHeader header;
        return installer::ReadOpLog(in, header, records).ok();
    }

protected:
    bool emit(installer::OpLogRecord& record) override {
        if (++offered_ >= refuseFrom_ && refuseFrom_ > 0) {
            refused_ = true;
            return false;
        }
        return StreamOpLogWriter::emit(record);
    }

private:
    installer::MemoryOutputStream out_;
    int refuseFrom_;
    bool diskFull_;
    bool refused_ = false;
    int offered_ = 0;
};

}  // namespace pellam::test
