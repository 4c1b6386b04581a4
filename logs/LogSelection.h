#pragma once
// The stored log chosen in the Data panel, as it is handed on to the Log
// Browse panel and its export: the log's kind (Log_Head.Types) and SeqNo.
// Kind 0 names no log.
#include <cstdint>

struct LogSelection {
    int type = 0;
    int32_t seqNo = 0;

    bool operator==(const LogSelection&) const = default;
};
