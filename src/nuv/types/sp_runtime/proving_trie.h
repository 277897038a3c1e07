/*
 * Names the ways a trie proof can fail as a one-byte enum, nested in DispatchError's Trie variant.
 * The numbers are the wire values, so they must match the chain's order.
 */
#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::sp_runtime::proving_trie {

// Index 3, decoderError, and index 13, decodeError, are separate errors despite the near-identical
// names; code that matches on them must not merge or swap the two.
NUV_PLAIN_ENUM(TrieError,
               (invalidStateRoot, 0, "InvalidStateRoot"),
               (incompleteDatabase, 1, "IncompleteDatabase"),
               (valueAtIncompleteKey, 2, "ValueAtIncompleteKey"),
               (decoderError, 3, "DecoderError"),
               (invalidHash, 4, "InvalidHash"),
               (duplicateKey, 5, "DuplicateKey"),
               (extraneousNode, 6, "ExtraneousNode"),
               (extraneousValue, 7, "ExtraneousValue"),
               (extraneousHashReference, 8, "ExtraneousHashReference"),
               (invalidChildReference, 9, "InvalidChildReference"),
               (valueMismatch, 10, "ValueMismatch"),
               (incompleteProof, 11, "IncompleteProof"),
               (rootMismatch, 12, "RootMismatch"),
               (decodeError, 13, "DecodeError"));
using TrieErrorCodec = support::PlainEnumCodec<TrieError>;

}  // namespace nuv::types::sp_runtime::proving_trie
