/*
 * Decodes dispatch failures in layers: DispatchError's index byte picks the kind, and five of the
 * kinds carry a nested error read straight after it. Result adds an outer byte, 00 for success or
 * 01 before the error. Pallet-specific failures arrive as bare numbers, so naming them takes a
 * lookup by pallet and error index.
 */
#pragma once

// How the chain reports a failed dispatch, with the inner error types that
// only it carries.

#include "nuv/types/sp_arithmetic/arithmetic_error.h"
#include "nuv/types/sp_runtime/proving_trie.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::sp_runtime {

// Nested in DispatchError's Token variant: a frozen balance reads 07 05.
NUV_PLAIN_ENUM(TokenError,
               (fundsUnavailable, 0, "FundsUnavailable"),
               (onlyProvider, 1, "OnlyProvider"),
               (belowMinimum, 2, "BelowMinimum"),
               (cannotCreate, 3, "CannotCreate"),
               (unknownAsset, 4, "UnknownAsset"),
               (frozen, 5, "Frozen"),
               (unsupported, 6, "Unsupported"),
               (cannotCreateHold, 7, "CannotCreateHold"),
               (notExpendable, 8, "NotExpendable"),
               (blocked, 9, "Blocked"));
using TokenErrorCodec = support::PlainEnumCodec<TokenError>;

// Nested under index 9, so a reached limit reads 09 00.
NUV_PLAIN_ENUM(TransactionalError,
               (limitReached, 0, "LimitReached"),
               (noLayer, 1, "NoLayer"));
using TransactionalErrorCodec = support::PlainEnumCodec<TransactionalError>;

// A pallet's error: the pallet index and its error's encoding, whose first
// byte is the error's index in the pallet's error enum.
struct ModuleError {
    std::uint8_t index;
    // Always four bytes wide. In Substrate the bytes after the first hold nested error data or
    // zero padding, so compare the first byte alone when looking up the error.
    Bytes error;
    NUV_RECORD(ModuleError,
               NUV_FIELD(index, scale::U8Codec),
               NUV_FIELD(error, scale::FixedBytesCodec<4>));
};
using ModuleErrorCodec = support::RecordCodec<ModuleError>;

// Several variants are bare bytes, so the encoded length ranges from one byte to the six of
// Module.
struct DispatchError {
    // Substrate leaves the message of this error out of the encoding, so no text can be recovered
    // here.
    struct Other {
        NUV_VARIANT(Other, 0);
    };
    struct CannotLookup {
        NUV_VARIANT(CannotLookup, 1);
    };
    struct BadOrigin {
        NUV_VARIANT(BadOrigin, 2);
    };
    // Error 2 of pallet 10 reads 03 0a 02 00 00 00: the variant, the pallet, then the four error
    // bytes.
    struct Module {
        ModuleError value;
        NUV_VARIANT(Module, 3, NUV_VALUE(ModuleErrorCodec));
    };
    struct ConsumerRemaining {
        NUV_VARIANT(ConsumerRemaining, 4);
    };
    struct NoProviders {
        NUV_VARIANT(NoProviders, 5);
    };
    struct TooManyConsumers {
        NUV_VARIANT(TooManyConsumers, 6);
    };
    struct Token {
        TokenError value;
        NUV_VARIANT(Token, 7, NUV_VALUE(TokenErrorCodec));
    };
    struct Arithmetic {
        sp_arithmetic::ArithmeticError value;
        NUV_VARIANT(Arithmetic, 8, NUV_VALUE(sp_arithmetic::ArithmeticErrorCodec));
    };
    struct Transactional {
        TransactionalError value;
        NUV_VARIANT(Transactional, 9, NUV_VALUE(TransactionalErrorCodec));
    };
    struct Exhausted {
        NUV_VARIANT(Exhausted, 10);
    };
    struct Corruption {
        NUV_VARIANT(Corruption, 11);
    };
    struct Unavailable {
        NUV_VARIANT(Unavailable, 12);
    };
    struct RootNotAllowed {
        NUV_VARIANT(RootNotAllowed, 13);
    };
    struct Trie {
        // One further byte: a root mismatch reads 0e 0c, index 14 and then 12.
        proving_trie::TrieError value;
        NUV_VARIANT(Trie, 14, NUV_VALUE(proving_trie::TrieErrorCodec));
    };

    // An error type added here needs its struct, its chain index and an entry in this list, or it
    // cannot be held.
    NUV_DATA_ENUM(DispatchError, Other, CannotLookup, BadOrigin, Module, ConsumerRemaining, NoProviders,
                  TooManyConsumers, Token, Arithmetic, Transactional, Exhausted, Corruption, Unavailable,
                  RootNotAllowed, Trie);
};
using DispatchErrorCodec = support::DataEnumCodec<DispatchError>;

// Result<(), DispatchError>, the outcome of a dispatched call.
using DispatchResult = scale::Result<scale::Unit, DispatchError>;
using DispatchResultCodec = scale::ResultCodec<scale::UnitCodec, DispatchErrorCodec>;

}  // namespace nuv::types::sp_runtime
