/*
 * Holds the single instantiation of the Weight record codec, kept out of the header.
 */
#include "nuv/types/sp_weights/weight_v2.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::sp_weights::Weight);
