#pragma once

#include "nuv/types/frame_system/phase.h"
#include "nuv/types/nuv_runtime/runtime_event.h"
#include "nuv/types/primitive_types/h256.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::frame_system {

// One element of the System pallet's Events list.
struct EventRecord {
    Phase phase;
    nuv_runtime::RuntimeEvent event;
    std::vector<primitive_types::H256> topics;
    NUV_RECORD(EventRecord,
               NUV_FIELD(phase, PhaseCodec),
               NUV_FIELD(event, nuv_runtime::RuntimeEventCodec),
               NUV_FIELD(topics, scale::VecCodec<primitive_types::H256Codec>));
};
using EventRecordCodec = support::RecordCodec<EventRecord>;

// A block's event list (System Events). It decodes all or nothing: one record
// that fails to decode fails the whole list.
using EventRecordsCodec = scale::VecCodec<EventRecordCodec>;

}  // namespace nuv::types::frame_system
