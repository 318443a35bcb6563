#pragma once
// The operation log: every change the installer makes to the machine is
// written, as it happens, as one record of a binary log; the uninstaller
// reads the log back and undoes its records newest first.
//
// oplog_record.h: the data model (kinds, phases, states, header, record base)
// oplog_records.h: one class per kind, the visitor over kinds, the factory
// oplog_writer.h: the writer operations, the null, stream and file writers
// oplog_reader.h: reading a log back
// oplog_placement.h: the working file, numbered logs, appending

#include "core/installer/oplog/oplog_identity.h"
#include "core/installer/oplog/oplog_placement.h"
#include "core/installer/oplog/oplog_reader.h"
#include "core/installer/oplog/oplog_record.h"
#include "core/installer/oplog/oplog_records.h"
#include "core/installer/oplog/oplog_writer.h"
