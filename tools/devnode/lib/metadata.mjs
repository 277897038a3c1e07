// The runtime's metadata (V14): type registry, pallets, extrinsic format.
// Built with @polkadot/types so that the bytes are those of an independent
// SCALE implementation. The AI-predictions pallet's call and storage types sit
// at the portable ids the wallet pins for spec 9.

import { TypeRegistry } from '@polkadot/types';
import { u8aConcat, u8aToHex, bnToU8a, compactToU8a } from '@polkadot/util';
import { TypeSet } from './typeset.mjs';

const AI_ERRORS = ['ModelNotFound', 'PredictionNotFound', 'NotModelOwner', 'InvalidConfidence', 'PredictionExpired',
  'PredictionAlreadyValidated', 'PredictionAlreadyClosed', 'NotAuthorizedValidator', 'InvalidMetadata', 'InvalidModelHash',
  'InvalidPredictionHash', 'InvalidCategoryCode', 'ModelInactive', 'Overflow', 'TokenizationDisabled', 'TransfersDisabled',
  'PredictionAlreadyTokenized', 'PredictionTokenNotFound', 'NotPredictionOwner', 'NotPredictionTokenOwner', 'TokenFrozen',
  'TokenBurned', 'TokenNotTransferable', 'TransferNotApproved', 'CannotTransferToSelf', 'StakingDisabled', 'StakeAmountZero',
  'StakeBelowMinimum', 'StakeNotFound', 'InsufficientStake', 'StakeLocked', 'SettlementDisabled', 'SettlementAlreadyStarted',
  'SettlementNotFound', 'SettlementAlreadyFinalized', 'SettlementNotFinalizable', 'SettlementNotDisputable',
  'DisputeWindowClosed', 'DisputeWindowStillOpen', 'DisputeBondBelowMinimum', 'InvalidSettlementEvidence',
  'OutcomeNotProposed', 'CannotDisputeFinalizedSettlement', 'NotAuthorizedSettlementProposer', 'SettlementEconomicsDisabled',
  'SettlementNotFinalized', 'SettlementAlreadyClaimed', 'SettlementClaimNotAvailable', 'DisputeNotFound',
  'DisputeAlreadyResolved', 'MarketEconomicsDisabled', 'MarketAlreadyLocked', 'MarketStakeAmountZero', 'MarketStakeNotFound',
  'MarketStakeSideMismatch', 'MarketUnstakeDisabled', 'MarketPayoutAlreadyClaimed', 'MarketPayoutNotAvailable',
  'MarketNoWinningStake', 'MarketLosingSideCannotClaim', 'MarketFeeBpsTooHigh', 'InvalidMarketOutcome', 'NotPermitted',
  'ModelRegistrationDisabled', 'PublicModelRegistrationDisabled', 'PredictionSubmissionDisabled', 'MarketCreationDisabled',
  'ModelNotApproved', 'ModelSuspended', 'ModelRejected', 'NotAuthorizedModelAdmin', 'NotAuthorizedModelSubmitter',
  'ModelOwnerIndexFull', 'PredictionModelIndexFull', 'TooManyActivePredictions', 'PredictionNotOpen'];

export const aiErrorIndex = Object.fromEntries(AI_ERRORS.map((n, i) => [n, i]));
export const aiErrorNames = AI_ERRORS;

export const PALLET = {
  System: 0, Timestamp: 1, Balances: 2, TransactionPayment: 3, Sudo: 4, Session: 5, Historical: 6,
  Babe: 7, Grandpa: 8, Staking: 10, Vesting: 11, AiPredictions: 12
};

// Pinned portable ids of spec 9.
const SPEC9_PINS = {
  AccountId32: 0, u8: 2, u32: 4, u128: 6, bool: 8, u64: 12, 'Vec<u8>': 14, 'Option<AccountId32>': 38,
  'ai::ModelOnboardingSettings': 54, 'ai::PredictionDomain': 55, 'ai::PredictionOutcome': 56,
  'ai::SettlementOutcome': 57, 'ai::DisputeReason': 58, 'ai::PredictionOutcomeSide': 59, u16: 60,
  'ai::AiModel': 213, 'ai::Prediction': 216, 'ai::ModelStats': 220, 'ai::ModelGovernance': 221,
  'BoundedVec<u64>#owner': 223, 'BoundedVec<u64>#model': 225, 'ai::PredictionToken': 226,
  'ai::TokenizationSettings': 227, 'ai::StakingSettings': 228, '(u64, AccountId32)': 229,
  'ai::PredictionTokenStake': 230, 'ai::SettlementSettings': 231, 'ai::PredictionTokenSettlement': 232,
  'ai::PredictionTokenDispute': 236, 'ai::SettlementEconomicsSettings': 238,
  'ai::PredictionTokenSettlementClaim': 239, 'ai::PredictionMarketEconomicsSettings': 240,
  'ai::PredictionSideStake': 241, '(u64, ai::PredictionOutcomeSide)': 242, 'ai::PredictionSidePayoutClaim': 243,
  'ai::PredictionMarketAccounting': 244
};

const le = (value, bits) => bnToU8a(BigInt(value), { bitLength: bits, isLe: true });

// variant: 'spec9' (reviewed), 'spec9-docs' (same surface, other bytes),
// 'spec9-drift' (one call argument and one storage entry changed), 'spec8' (legacy layout)
export function buildMetadata (variant = 'spec9') {
  const { metaJson, typeIds } = describeMetadata(variant);
  return { variant, bytes: encodeMetadataV14(metaJson), typeIds };
}

// The V14 metadata bytes of a metadata JSON value, as state_getMetadata returns them.
export function encodeMetadataV14 (metaJson) {
  const registry = new TypeRegistry();
  const v14 = registry.createType('MetadataV14', metaJson);
  return u8aConcat(new Uint8Array([0x6d, 0x65, 0x74, 0x61, 14]), v14.toU8a());
}

// The metadata of a variant as @polkadot/types JSON, before encoding, with the
// ids of the types the node encodes with. `pinned: false` lets every type take
// its id in declaration order (the spec-9 surface under other ids).
export function describeMetadata (variant = 'spec9', { pinned = true } = {}) {
  const legacy = variant === 'spec8';
  const t = new TypeSet();
  const P = (n) => t.prim(n);

  // primitives and the basic shapes first, in the order a runtime's registry has them
  const u8 = P('u8'); const u16 = P('u16'); const u32 = P('u32'); const u64 = P('u64'); const u128 = P('u128');
  const bool = P('bool');
  const b32 = t.array(32, u8);
  const AccountId32 = t.composite('AccountId32', ['sp_core', 'crypto', 'AccountId32'], [[null, b32, '[u8; 32]']]);
  const bytes = t.seq(u8);
  const H256 = t.composite('H256', ['primitive_types', 'H256'], [[null, b32, '[u8; 32]']]);
  const unit = t.tuple();
  const cU32 = t.compact(u32); const cU64 = t.compact(u64); const cU128 = t.compact(u128);

  const ExtraFlags = t.composite('ExtraFlags', ['pallet_balances', 'types', 'ExtraFlags'], [[null, u128, 'u128']]);
  const AccountData = t.composite('AccountData', ['pallet_balances', 'types', 'AccountData'],
    [['free', u128, 'Balance'], ['reserved', u128, 'Balance'], ['frozen', u128, 'Balance'], ['flags', ExtraFlags, 'ExtraFlags']],
    [{ name: 'Balance', type: u128 }]);
  const AccountInfo = t.composite('AccountInfo', ['frame_system', 'AccountInfo'],
    [['nonce', u32, 'Nonce'], ['consumers', u32, 'RefCount'], ['providers', u32, 'RefCount'],
      ['sufficients', u32, 'RefCount'], ['data', AccountData, 'AccountData']],
    [{ name: 'Nonce', type: u32 }, { name: 'AccountData', type: AccountData }]);

  const Weight = t.composite('Weight', ['sp_weights', 'weight_v2', 'Weight'], [['ref_time', cU64, 'u64'], ['proof_size', cU64, 'u64']]);
  const PerDispatchClassWeight = t.composite('PerDispatchClass<Weight>', ['frame_support', 'dispatch', 'PerDispatchClass'],
    [['normal', Weight, 'T'], ['operational', Weight, 'T'], ['mandatory', Weight, 'T']], [{ name: 'T', type: Weight }]);
  const DispatchClass = t.plainEnum('DispatchClass', ['frame_support', 'dispatch', 'DispatchClass'], ['Normal', 'Operational', 'Mandatory']);
  const Pays = t.plainEnum('Pays', ['frame_support', 'dispatch', 'Pays'], ['Yes', 'No']);
  const DispatchEventInfo = t.composite('DispatchEventInfo', ['frame_system', 'DispatchEventInfo'],
    [['weight', Weight, 'Weight'], ['class', DispatchClass, 'DispatchClass'], ['pays_fee', Pays, 'Pays']]);

  const ModuleError = t.composite('ModuleError', ['sp_runtime', 'ModuleError'], [['index', u8, 'u8'], ['error', t.array(4, u8), '[u8; MAX_MODULE_ERROR_ENCODED_SIZE]']]);
  const TokenError = t.plainEnum('TokenError', ['sp_runtime', 'TokenError'], ['FundsUnavailable', 'OnlyProvider', 'BelowMinimum',
    'CannotCreate', 'UnknownAsset', 'Frozen', 'Unsupported', 'CannotCreateHold', 'NotExpendable', 'Blocked']);
  const ArithmeticError = t.plainEnum('ArithmeticError', ['sp_arithmetic', 'ArithmeticError'], ['Underflow', 'Overflow', 'DivisionByZero']);
  const TransactionalError = t.plainEnum('TransactionalError', ['sp_runtime', 'TransactionalError'], ['LimitReached', 'NoLayer']);
  const TrieError = t.plainEnum('TrieError', ['sp_runtime', 'proving_trie', 'TrieError'], ['InvalidStateRoot', 'IncompleteDatabase',
    'ValueAtIncompleteKey', 'DecoderError', 'InvalidHash', 'DuplicateKey', 'ExtraneousNode', 'ExtraneousValue',
    'ExtraneousHashReference', 'InvalidChildReference', 'ValueMismatch', 'IncompleteProof', 'RootMismatch', 'DecodeError']);
  const DispatchError = t.variant('DispatchError', ['sp_runtime', 'DispatchError'], [
    ['Other', 0], ['CannotLookup', 1], ['BadOrigin', 2], ['Module', 3, [[null, ModuleError, 'ModuleError']]],
    ['ConsumerRemaining', 4], ['NoProviders', 5], ['TooManyConsumers', 6], ['Token', 7, [[null, TokenError, 'TokenError']]],
    ['Arithmetic', 8, [[null, ArithmeticError, 'ArithmeticError']]], ['Transactional', 9, [[null, TransactionalError, 'TransactionalError']]],
    ['Exhausted', 10], ['Corruption', 11], ['Unavailable', 12], ['RootNotAllowed', 13], ['Trie', 14, [[null, TrieError, 'TrieError']]]]);
  const DispatchResult = t.result(unit, DispatchError);

  const systemEvent = t.variant('system::Event', ['frame_system', 'pallet', 'Event'], [
    ['ExtrinsicSuccess', 0, [['dispatch_info', DispatchEventInfo, 'DispatchEventInfo']]],
    ['ExtrinsicFailed', 1, [['dispatch_error', DispatchError, 'DispatchError'], ['dispatch_info', DispatchEventInfo, 'DispatchEventInfo']]],
    ['CodeUpdated', 2], ['NewAccount', 3, [['account', AccountId32, 'T::AccountId']]],
    ['KilledAccount', 4, [['account', AccountId32, 'T::AccountId']]],
    ['Remarked', 5, [['sender', AccountId32, 'T::AccountId'], ['hash', H256, 'T::Hash']]],
    ['UpgradeAuthorized', 6, [['code_hash', H256, 'T::Hash'], ['check_version', bool, 'bool']]],
    ['RejectedInvalidAuthorizedUpgrade', 7, [['code_hash', H256, 'T::Hash'], ['error', DispatchError, 'DispatchError']]]],
  [{ name: 'T', type: null }]);

  // 32: the u32 Option used by several pallets
  const optU32 = t.option(u32);
  const optAccount = t.option(AccountId32);
  const Phase = t.variant('Phase', ['frame_system', 'Phase'], [['ApplyExtrinsic', 0, [[null, u32, 'u32']]], ['Finalization', 1], ['Initialization', 2]]);

  // AI-predictions enums and the settings record that calls take (ids 54..60 on spec 9)
  const AI = (name) => ['pallet_ai_predictions', 'types', name];
  const aiOnboarding = t.composite('ai::ModelOnboardingSettings', AI('ModelOnboardingSettings'), [
    ['model_registration_enabled', bool, 'bool'], ['prediction_submission_enabled', bool, 'bool'],
    ['market_creation_enabled', bool, 'bool'], ['public_model_registration_enabled', bool, 'bool'],
    ['require_model_approval', bool, 'bool'], ['max_active_predictions_per_model', u32, 'u32']]);
  const aiDomain = t.plainEnum('ai::PredictionDomain', AI('PredictionDomain'), ['Enterprise', 'Finance', 'Risk', 'Market',
    'SupplyChain', 'MediaEntertainment', 'GamingVirtualEconomy', 'AiBenchmark', 'WeatherClimate', 'CommunitySocial',
    'SportsEventsPermitted', 'NuvEcosystem', 'Other']);
  const aiPredOutcome = t.plainEnum('ai::PredictionOutcome', AI('PredictionOutcome'), ['Successful', 'Failed', 'Inconclusive']);
  const aiSettleOutcome = t.plainEnum('ai::SettlementOutcome', AI('SettlementOutcome'), ['Correct', 'Incorrect', 'Inconclusive', 'Cancelled', 'Fraudulent']);
  const aiDispute = t.plainEnum('ai::DisputeReason', AI('DisputeReason'), ['WrongOutcome', 'InvalidSource', 'SourceUnavailable',
    'AmbiguousPrediction', 'MarketManipulation', 'DuplicateOrFraudulentPrediction', 'TechnicalError', 'Other']);
  const aiSide = t.plainEnum('ai::PredictionOutcomeSide', AI('PredictionOutcomeSide'), ['Yes', 'No']);

  // balances, staking and the other pallets' record types
  const BalanceStatus = t.plainEnum('BalanceStatus', ['frame_support', 'traits', 'tokens', 'misc', 'BalanceStatus'], ['Free', 'Reserved']);
  const balancesEvent = t.variant('balances::Event', ['pallet_balances', 'pallet', 'Event'], [
    ['Endowed', 0, [['account', AccountId32], ['free_balance', u128]]], ['DustLost', 1, [['account', AccountId32], ['amount', u128]]],
    ['Transfer', 2, [['from', AccountId32], ['to', AccountId32], ['amount', u128]]], ['BalanceSet', 3, [['who', AccountId32], ['free', u128]]],
    ['Reserved', 4, [['who', AccountId32], ['amount', u128]]], ['Unreserved', 5, [['who', AccountId32], ['amount', u128]]],
    ['ReserveRepatriated', 6, [['from', AccountId32], ['to', AccountId32], ['amount', u128], ['destination_status', BalanceStatus]]],
    ['Deposit', 7, [['who', AccountId32], ['amount', u128]]], ['Withdraw', 8, [['who', AccountId32], ['amount', u128]]],
    ['Slashed', 9, [['who', AccountId32], ['amount', u128]]], ['Minted', 10, [['who', AccountId32], ['amount', u128]]],
    ['Burned', 11, [['who', AccountId32], ['amount', u128]]], ['Suspended', 12, [['who', AccountId32], ['amount', u128]]],
    ['Restored', 13, [['who', AccountId32], ['amount', u128]]], ['Upgraded', 14, [['who', AccountId32]]],
    ['Issued', 15, [['amount', u128]]], ['Rescinded', 16, [['amount', u128]]], ['Locked', 17, [['who', AccountId32], ['amount', u128]]],
    ['Unlocked', 18, [['who', AccountId32], ['amount', u128]]], ['Frozen', 19, [['who', AccountId32], ['amount', u128]]],
    ['Thawed', 20, [['who', AccountId32], ['amount', u128]]], ['TotalIssuanceForced', 21, [['old', u128], ['new', u128]]]].map(typedNames('T::AccountId', 'T::Balance')));
  const txPaymentEvent = t.variant('transaction_payment::Event', ['pallet_transaction_payment', 'pallet', 'Event'], [
    ['TransactionFeePaid', 0, [['who', AccountId32, 'T::AccountId'], ['actual_fee', u128, 'BalanceOf<T>'], ['tip', u128, 'BalanceOf<T>']]]]);
  const sudoEvent = t.variant('sudo::Event', ['pallet_sudo', 'pallet', 'Event'], [
    ['Sudid', 0, [['sudo_result', DispatchResult, 'DispatchResult']]],
    ['KeyChanged', 1, [['old', optAccount, 'Option<T::AccountId>'], ['new', AccountId32, 'T::AccountId']]],
    ['KeyRemoved', 2], ['SudoAsDone', 3, [['sudo_result', DispatchResult, 'DispatchResult']]]]);
  const sessionEvent = t.variant('session::Event', ['pallet_session', 'pallet', 'Event'], [
    ['NewSession', 0, [['session_index', u32, 'SessionIndex']]], ['NewQueued', 1],
    ['ValidatorDisabled', 2, [['validator', AccountId32, 'T::ValidatorId']]], ['ValidatorReenabled', 3, [['validator', AccountId32, 'T::ValidatorId']]]]);
  const historicalEvent = t.variant('historical::Event', ['pallet_session', 'historical', 'pallet', 'Event'], [
    ['RootStored', 0, [['index', u32, 'SessionIndex']]], ['RootsPruned', 1, [['up_to', u32, 'SessionIndex']]]]);
  const GrandpaPublic = t.composite('grandpa::Public', ['sp_consensus_grandpa', 'app', 'Public'], [[null, b32, 'ed25519::Public']]);
  const authorityPair = t.tuple(GrandpaPublic, u64);
  const authorityList = t.seq(authorityPair);
  const grandpaEvent = t.variant('grandpa::Event', ['pallet_grandpa', 'pallet', 'Event'], [
    ['NewAuthorities', 0, [['authority_set', authorityList, 'AuthorityList']]], ['Paused', 1], ['Resumed', 2]]);

  const Perbill = t.composite('Perbill', ['sp_arithmetic', 'per_things', 'Perbill'], [[null, u32, 'u32']]);
  const cPerbill = t.compact(Perbill);
  const Percent = t.composite('Percent', ['sp_arithmetic', 'per_things', 'Percent'], [[null, u8, 'u8']]);
  const RewardDestination = t.variant('RewardDestination', ['pallet_staking', 'RewardDestination'], [
    ['Staked', 0], ['Stash', 1], ['Controller', 2], ['Account', 3, [[null, AccountId32, 'AccountId']]], ['None', 4]]);
  const ValidatorPrefs = t.composite('ValidatorPrefs', ['pallet_staking', 'ValidatorPrefs'], [['commission', cPerbill, 'Perbill'], ['blocked', bool, 'bool']]);
  const Forcing = t.plainEnum('Forcing', ['pallet_staking', 'Forcing'], ['NotForcing', 'ForceNew', 'ForceNone', 'ForceAlways']);
  const stakingEvent = t.variant('staking::Event', ['pallet_staking', 'pallet', 'pallet', 'Event'], [
    ['EraPaid', 0, [['era_index', u32, 'EraIndex'], ['validator_payout', u128, 'BalanceOf<T>'], ['remainder', u128, 'BalanceOf<T>']]],
    ['Rewarded', 1, [['stash', AccountId32, 'T::AccountId'], ['dest', RewardDestination, 'RewardDestination<T::AccountId>'], ['amount', u128, 'BalanceOf<T>']]],
    ['Slashed', 2, [['staker', AccountId32, 'T::AccountId'], ['amount', u128, 'BalanceOf<T>']]],
    ['SlashReported', 3, [['validator', AccountId32, 'T::AccountId'], ['fraction', Perbill, 'Perbill'], ['slash_era', u32, 'EraIndex']]],
    ['OldSlashingReportDiscarded', 4, [['session_index', u32, 'SessionIndex']]], ['StakersElected', 5],
    ['Bonded', 6, [['stash', AccountId32, 'T::AccountId'], ['amount', u128, 'BalanceOf<T>']]],
    ['Unbonded', 7, [['stash', AccountId32, 'T::AccountId'], ['amount', u128, 'BalanceOf<T>']]],
    ['Withdrawn', 8, [['stash', AccountId32, 'T::AccountId'], ['amount', u128, 'BalanceOf<T>']]],
    ['Kicked', 9, [['nominator', AccountId32, 'T::AccountId'], ['stash', AccountId32, 'T::AccountId']]],
    ['StakingElectionFailed', 10], ['Chilled', 11, [['stash', AccountId32, 'T::AccountId']]],
    ['PayoutStarted', 12, [['era_index', u32, 'EraIndex'], ['validator_stash', AccountId32, 'T::AccountId'], ['page', u32, 'Page'], ['next', optU32, 'Option<Page>']]],
    ['ValidatorPrefsSet', 13, [['stash', AccountId32, 'T::AccountId'], ['prefs', ValidatorPrefs, 'ValidatorPrefs']]],
    ['SnapshotVotersSizeExceeded', 14, [['size', u32, 'u32']]], ['SnapshotTargetsSizeExceeded', 15, [['size', u32, 'u32']]],
    ['ForceEra', 16, [['mode', Forcing, 'Forcing']]], ['ControllerBatchDeprecated', 17, [['failures', u32, 'u32']]],
    ['CurrencyMigrated', 18, [['stash', AccountId32, 'T::AccountId'], ['force_withdraw', u128, 'BalanceOf<T>']]]]);
  const vestingEvent = t.variant('vesting::Event', ['pallet_vesting', 'pallet', 'Event'], [
    ['VestingCreated', 0, [['account', AccountId32, 'T::AccountId'], ['schedule_index', u32, 'u32']]],
    ['VestingUpdated', 1, [['account', AccountId32, 'T::AccountId'], ['unvested', u128, 'BalanceOf<T>']]],
    ['VestingCompleted', 2, [['account', AccountId32, 'T::AccountId']]]]);

  const aiEvent = t.variant('ai::Event', ['pallet_ai_predictions', 'pallet', 'Event'], aiEvents({ u16, u32, u64, u128, bool, AccountId32, optAccount, aiDomain, aiPredOutcome, aiSettleOutcome, aiDispute, aiSide, aiOnboarding }));

  const RuntimeEvent = t.variant('RuntimeEvent', ['nuv_runtime', 'RuntimeEvent'], [
    ['System', 0, [[null, systemEvent, 'frame_system::Event<Runtime>']]],
    ['Balances', 2, [[null, balancesEvent, 'pallet_balances::Event<Runtime>']]],
    ['TransactionPayment', 3, [[null, txPaymentEvent, 'pallet_transaction_payment::Event<Runtime>']]],
    ['Sudo', 4, [[null, sudoEvent, 'pallet_sudo::Event<Runtime>']]],
    ['Session', 5, [[null, sessionEvent, 'pallet_session::Event<Runtime>']]],
    ['Historical', 6, [[null, historicalEvent, 'pallet_session::historical::Event<Runtime>']]],
    ['Grandpa', 8, [[null, grandpaEvent, 'pallet_grandpa::Event<Runtime>']]],
    ['Staking', 10, [[null, stakingEvent, 'pallet_staking::Event<Runtime>']]],
    ['Vesting', 11, [[null, vestingEvent, 'pallet_vesting::Event<Runtime>']]],
    ['AiPredictions', 12, [[null, aiEvent, 'pallet_ai_predictions::Event<Runtime>']]]]);
  const EventRecord = t.composite('EventRecord', ['frame_system', 'EventRecord'],
    [['phase', Phase, 'Phase'], ['event', RuntimeEvent, 'E'], ['topics', t.seq(H256), 'Vec<T>']],
    [{ name: 'E', type: RuntimeEvent }, { name: 'T', type: H256 }]);
  const eventRecords = t.seq(EventRecord);

  // addresses, signatures and the extrinsic envelope
  const MultiAddress = t.variant('MultiAddress', ['sp_runtime', 'multiaddress', 'MultiAddress'], [
    ['Id', 0, [[null, AccountId32, 'AccountId']]], ['Index', 1, [[null, cU32, 'AccountIndex']]], ['Raw', 2, [[null, bytes, 'Vec<u8>']]],
    ['Address32', 3, [[null, b32, '[u8; 32]']]], ['Address20', 4, [[null, t.array(20, u8), '[u8; 20]']]]],
  [{ name: 'AccountId', type: AccountId32 }, { name: 'AccountIndex', type: u32 }]);
  const b64 = t.array(64, u8);
  const Ed25519Sig = t.composite('ed25519::Signature', ['sp_core', 'ed25519', 'Signature'], [[null, b64, '[u8; 64]']]);
  const Sr25519Sig = t.composite('sr25519::Signature', ['sp_core', 'sr25519', 'Signature'], [[null, b64, '[u8; 64]']]);
  const EcdsaSig = t.composite('ecdsa::Signature', ['sp_core', 'ecdsa', 'Signature'], [[null, t.array(65, u8), '[u8; 65]']]);
  const MultiSignature = t.variant('MultiSignature', ['sp_runtime', 'MultiSignature'], [
    ['Ed25519', 0, [[null, Ed25519Sig, 'ed25519::Signature']]], ['Sr25519', 1, [[null, Sr25519Sig, 'sr25519::Signature']]],
    ['Ecdsa', 2, [[null, EcdsaSig, 'ecdsa::Signature']]]]);
  const eraVariants = [['Immortal', 0]];
  for (let i = 1; i < 256; i++) eraVariants.push([`Mortal${i}`, i, [[null, u8]]]);
  const Era = t.variant('Era', ['sp_runtime', 'generic', 'era', 'Era'], eraVariants);

  // AI-predictions storage value types (ids 213..244 on spec 9)
  const bvU8 = t.boundedVec(u8, '#bytes');
  const aiModel = t.composite('ai::AiModel', AI('AiModel'), [['owner', AccountId32, 'T::AccountId'], ['model_hash', bvU8, 'BoundedVec<u8, T::MaxHashLength>'],
    ['metadata_uri', bvU8, 'BoundedVec<u8, T::MaxMetadataLength>'], ['registered_at', u32, 'BlockNumberFor<T>'],
    ['updated_at', optU32, 'Option<BlockNumberFor<T>>'], ['active', bool, 'bool']], [{ name: 'T', type: null }]);
  const aiStatus = t.plainEnum('ai::PredictionStatus', AI('PredictionStatus'), ['Open', 'Validated', 'Closed', 'Expired']);
  const optPredOutcome = t.option(aiPredOutcome);
  const aiPrediction = t.composite('ai::Prediction', AI('Prediction'), [['model_id', u64, 'ModelId'], ['submitter', AccountId32, 'T::AccountId'],
    ['domain', aiDomain, 'PredictionDomain'], ['category_code', bvU8, 'BoundedVec<u8, T::MaxCategoryLength>'],
    ['prediction_hash', bvU8, 'BoundedVec<u8, T::MaxHashLength>'], ['metadata_uri', bvU8, 'BoundedVec<u8, T::MaxMetadataLength>'],
    ['confidence', u8, 'u8'], ['created_at', u32, 'BlockNumberFor<T>'], ['expires_at', u32, 'BlockNumberFor<T>'],
    ['status', aiStatus, 'PredictionStatus'], ['outcome', optPredOutcome, 'Option<PredictionOutcome>'],
    ['validator', optAccount, 'Option<T::AccountId>'], ['validated_at', optU32, 'Option<BlockNumberFor<T>>']], [{ name: 'T', type: null }]);
  const aiModelStats = t.composite('ai::ModelStats', AI('ModelStats'), [['total_predictions', u64, 'u64'], ['validated_predictions', u64, 'u64'],
    ['successful_predictions', u64, 'u64'], ['failed_predictions', u64, 'u64'], ['inconclusive_predictions', u64, 'u64']]);
  const aiModelStatus = t.plainEnum('ai::ModelStatus', AI('ModelStatus'), ['Pending', 'Approved', 'Suspended', 'Rejected']);
  const aiGovernance = t.composite('ai::ModelGovernance', AI('ModelGovernance'), [['status', aiModelStatus, 'ModelStatus'],
    ['authorized_submitter', optAccount, 'Option<T::AccountId>'], ['updated_at', u32, 'BlockNumberFor<T>']], [{ name: 'T', type: null }]);
  const idsByOwner = t.boundedVec(u64, '#owner');
  const idsByModel = t.boundedVec(u64, '#model');
  const aiToken = t.composite('ai::PredictionToken', AI('PredictionToken'), [['prediction_id', u64, 'PredictionId'], ['owner', AccountId32, 'T::AccountId'],
    ['metadata_uri', bvU8, 'BoundedVec<u8, T::MaxMetadataLength>'], ['created_at', u32, 'BlockNumberFor<T>'],
    ['updated_at', optU32, 'Option<BlockNumberFor<T>>'], ['transferable', bool, 'bool'], ['frozen', bool, 'bool'], ['burned', bool, 'bool']], [{ name: 'T', type: null }]);
  const aiTokenization = t.composite('ai::TokenizationSettings', AI('TokenizationSettings'), [['tokenization_enabled', bool, 'bool'], ['transfers_enabled', bool, 'bool']]);
  const aiStakingSettings = t.composite('ai::StakingSettings', AI('StakingSettings'), [['staking_enabled', bool, 'bool'], ['min_stake', u128, 'Balance']], [{ name: 'Balance', type: u128 }]);
  const u64Account = t.tuple(u64, AccountId32);
  const aiTokenStake = t.composite('ai::PredictionTokenStake', AI('PredictionTokenStake'), [['amount', u128, 'Balance'], ['staked_at', u32, 'BlockNumber'],
    ['updated_at', optU32, 'Option<BlockNumber>']], [{ name: 'Balance', type: u128 }, { name: 'BlockNumber', type: u32 }]);
  const aiSettlementSettings = t.composite('ai::SettlementSettings', AI('SettlementSettings'), [['settlement_enabled', bool, 'bool'],
    ['dispute_window_blocks', u32, 'BlockNumber'], ['min_dispute_bond', u128, 'Balance']], [{ name: 'Balance', type: u128 }, { name: 'BlockNumber', type: u32 }]);
  const aiSettleStatus = t.plainEnum('ai::SettlementStatus', AI('SettlementStatus'), ['NotStarted', 'OutcomeProposed', 'DisputeWindowOpen', 'Disputed', 'Finalized', 'Cancelled']);
  const optSettleOutcome = t.option(aiSettleOutcome);
  const optBytes = t.option(bvU8);
  const aiSettlement = t.composite('ai::PredictionTokenSettlement', AI('PredictionTokenSettlement'), [['token_id', u64, 'PredictionTokenId'],
    ['status', aiSettleStatus, 'SettlementStatus'], ['proposed_outcome', optSettleOutcome, 'Option<SettlementOutcome>'],
    ['final_outcome', optSettleOutcome, 'Option<SettlementOutcome>'], ['proposed_by', optAccount, 'Option<T::AccountId>'],
    ['finalized_by', optAccount, 'Option<T::AccountId>'], ['proposed_at', optU32, 'Option<BlockNumberFor<T>>'],
    ['dispute_until', optU32, 'Option<BlockNumberFor<T>>'], ['finalized_at', optU32, 'Option<BlockNumberFor<T>>'],
    ['evidence_uri', optBytes, 'Option<BoundedVec<u8, T::MaxMetadataLength>>'], ['total_stake_at_finalization', u128, 'BalanceOf<T>'],
    ['dispute_count', u32, 'u32']], [{ name: 'T', type: null }]);
  const aiDisputeStatus = t.plainEnum('ai::DisputeStatus', AI('DisputeStatus'), ['Open', 'Accepted', 'Rejected']);
  const aiDisputeRec = t.composite('ai::PredictionTokenDispute', AI('PredictionTokenDispute'), [['token_id', u64, 'PredictionTokenId'],
    ['disputed_by', AccountId32, 'T::AccountId'], ['reason', aiDispute, 'DisputeReason'], ['evidence_uri', bvU8, 'BoundedVec<u8, T::MaxMetadataLength>'],
    ['bond', u128, 'BalanceOf<T>'], ['created_at', u32, 'BlockNumberFor<T>'], ['status', aiDisputeStatus, 'DisputeStatus']], [{ name: 'T', type: null }]);
  const aiSettleEconomics = t.composite('ai::SettlementEconomicsSettings', AI('SettlementEconomicsSettings'), [['economics_enabled', bool, 'bool'],
    ['slash_incorrect', bool, 'bool'], ['slash_fraudulent', bool, 'bool']]);
  const aiSettleClaim = t.composite('ai::PredictionTokenSettlementClaim', AI('PredictionTokenSettlementClaim'), [['claimed_at', u32, 'BlockNumber'],
    ['refunded', u128, 'Balance'], ['slashed', u128, 'Balance']], [{ name: 'Balance', type: u128 }, { name: 'BlockNumber', type: u32 }]);
  const aiMarketEconomics = t.composite('ai::PredictionMarketEconomicsSettings', AI('PredictionMarketEconomicsSettings'), [['market_enabled', bool, 'bool'],
    ['allow_unstake_before_settlement', bool, 'bool'], ['fees_enabled', bool, 'bool'], ['fee_bps', u16, 'u16'], ['treasury_enabled', bool, 'bool']]);
  const aiSideStake = t.composite('ai::PredictionSideStake', AI('PredictionSideStake'), [['side', aiSide, 'PredictionOutcomeSide'],
    ['amount', u128, 'Balance'], ['staked_at', u32, 'BlockNumber'], ['updated_at', optU32, 'Option<BlockNumber>']],
  [{ name: 'Balance', type: u128 }, { name: 'BlockNumber', type: u32 }]);
  const u64Side = t.tuple(u64, aiSide);
  const aiPayoutClaim = t.composite('ai::PredictionSidePayoutClaim', AI('PredictionSidePayoutClaim'), [['claimed_at', u32, 'BlockNumber'],
    ['stake_returned', u128, 'Balance'], ['reward_paid', u128, 'Balance'], ['slashed', u128, 'Balance']],
  [{ name: 'Balance', type: u128 }, { name: 'BlockNumber', type: u32 }]);
  const aiAccounting = t.composite('ai::PredictionMarketAccounting', AI('PredictionMarketAccounting'), [['fees_collected', u128, 'Balance'],
    ['remainders_collected', u128, 'Balance'], ['total_paid', u128, 'Balance'], ['total_refunded', u128, 'Balance'], ['total_slashed', u128, 'Balance']],
  [{ name: 'Balance', type: u128 }]);

  // calls
  const systemCall = t.variant('system::Call', ['frame_system', 'pallet', 'Call'], [
    ['remark', 0, [['remark', bytes, 'Vec<u8>']]], ['set_heap_pages', 1, [['pages', u64, 'u64']]],
    ['set_code', 2, [['code', bytes, 'Vec<u8>']]], ['set_code_without_checks', 3, [['code', bytes, 'Vec<u8>']]],
    ['set_storage', 4, [['items', t.seq(t.tuple(bytes, bytes)), 'Vec<KeyValue>']]], ['kill_storage', 5, [['keys', t.seq(bytes), 'Vec<Key>']]],
    ['kill_prefix', 6, [['prefix', bytes, 'Key'], ['subkeys', u32, 'u32']]], ['remark_with_event', 7, [['remark', bytes, 'Vec<u8>']]],
    ['authorize_upgrade', 9, [['code_hash', H256, 'T::Hash']]], ['authorize_upgrade_without_checks', 10, [['code_hash', H256, 'T::Hash']]],
    ['apply_authorized_upgrade', 11, [['code', bytes, 'Vec<u8>']]]]);
  const timestampCall = t.variant('timestamp::Call', ['pallet_timestamp', 'pallet', 'Call'], [['set', 0, [['now', cU64, 'T::Moment']]]]);
  const AdjustmentDirection = t.plainEnum('AdjustmentDirection', ['pallet_balances', 'types', 'AdjustmentDirection'], ['Increase', 'Decrease']);
  const dest = (n = 'dest') => [n, MultiAddress, 'AccountIdLookupOf<T>'];
  const balancesCall = t.variant('balances::Call', ['pallet_balances', 'pallet', 'Call'], [
    ['transfer_allow_death', 0, [dest(), ['value', cU128, 'T::Balance']]],
    ['force_transfer', 2, [dest('source'), dest(), ['value', cU128, 'T::Balance']]],
    ['transfer_keep_alive', 3, [dest(), ['value', cU128, 'T::Balance']]],
    ['transfer_all', 4, [dest(), ['keep_alive', bool, 'bool']]],
    ['force_unreserve', 5, [dest('who'), ['amount', u128, 'T::Balance']]],
    ['upgrade_accounts', 6, [['who', t.seq(AccountId32), 'Vec<T::AccountId>']]],
    ['force_set_balance', 8, [dest('who'), ['new_free', cU128, 'T::Balance']]],
    ['force_adjust_total_issuance', 9, [['direction', AdjustmentDirection, 'AdjustmentDirection'], ['delta', cU128, 'T::Balance']]],
    ['burn', 10, [['value', cU128, 'T::Balance'], ['keep_alive', bool, 'bool']]]]);
  // Sudo's call holds the outer call; the outer call is declared right after
  const sudoCall = t.variant('sudo::Call', ['pallet_sudo', 'pallet', 'Call'], [
    ['sudo', 0, [['call', 'RuntimeCall', 'Box<<T as Config>::RuntimeCall>']]],
    ['sudo_unchecked_weight', 1, [['call', 'RuntimeCall', 'Box<<T as Config>::RuntimeCall>'], ['weight', Weight, 'Weight']]],
    ['set_key', 2, [dest('new')]], ['sudo_as', 3, [dest('who'), ['call', 'RuntimeCall', 'Box<<T as Config>::RuntimeCall>']]],
    ['remove_key', 4]]);
  const BabePublic = t.composite('babe::Public', ['sp_consensus_babe', 'app', 'Public'], [[null, b32, 'sr25519::Public']]);
  const SessionKeys = t.composite('SessionKeys', ['nuv_runtime', 'SessionKeys'], [['babe', BabePublic, '<Babe as BoundToRuntimeAppPublic>::Public'],
    ['grandpa', GrandpaPublic, '<Grandpa as BoundToRuntimeAppPublic>::Public']]);
  const sessionCall = t.variant('session::Call', ['pallet_session', 'pallet', 'Call'], [
    ['set_keys', 0, [['keys', SessionKeys, 'T::Keys'], ['proof', bytes, 'Vec<u8>']]], ['purge_keys', 1]]);
  const MembershipProof = t.composite('MembershipProof', ['sp_session', 'MembershipProof'], [['session', u32, 'SessionIndex'],
    ['trie_nodes', t.seq(bytes), 'Vec<Vec<u8>>'], ['validator_count', u32, 'ValidatorCount']]);
  const AllowedSlots = t.plainEnum('AllowedSlots', ['sp_consensus_babe', 'AllowedSlots'], ['PrimarySlots', 'PrimaryAndSecondaryPlainSlots', 'PrimaryAndSecondaryVRFSlots']);
  const NextConfigDescriptor = t.variant('NextConfigDescriptor', ['sp_consensus_babe', 'digests', 'NextConfigDescriptor'], [
    ['V1', 1, [['c', t.tuple(u64, u64), '(u64, u64)'], ['allowed_slots', AllowedSlots, 'AllowedSlots']]]]);
  const babeCall = t.variant('babe::Call', ['pallet_babe', 'pallet', 'Call'], [
    ['report_equivocation', 0, [['equivocation_proof', bytes, 'Box<EquivocationProof<HeaderFor<T>>>'], ['key_owner_proof', MembershipProof, 'T::KeyOwnerProof']]],
    ['report_equivocation_unsigned', 1, [['equivocation_proof', bytes, 'Box<EquivocationProof<HeaderFor<T>>>'], ['key_owner_proof', MembershipProof, 'T::KeyOwnerProof']]],
    ['plan_config_change', 2, [['config', NextConfigDescriptor, 'NextConfigDescriptor']]]]);
  const grandpaCall = t.variant('grandpa::Call', ['pallet_grandpa', 'pallet', 'Call'], [
    ['report_equivocation', 0, [['equivocation_proof', bytes, 'Box<EquivocationProof<T::Hash, BlockNumberFor<T>>>'], ['key_owner_proof', MembershipProof, 'T::KeyOwnerProof']]],
    ['report_equivocation_unsigned', 1, [['equivocation_proof', bytes, 'Box<EquivocationProof<T::Hash, BlockNumberFor<T>>>'], ['key_owner_proof', MembershipProof, 'T::KeyOwnerProof']]],
    ['note_stalled', 2, [['delay', u32, 'BlockNumberFor<T>'], ['best_finalized_block_number', u32, 'BlockNumberFor<T>']]]]);
  const configOp = (inner, name) => t.variant(`ConfigOp<${inner}>`, ['pallet_staking', 'pallet', 'pallet', 'ConfigOp'],
    [['Noop', 0], ['Set', 1, [[null, inner, name]]], ['Remove', 2]], [{ name: 'T', type: inner }]);
  const UnlockChunk = t.composite('UnlockChunk', ['pallet_staking', 'UnlockChunk'], [['value', cU128, 'Balance'], ['era', cU32, 'EraIndex']], [{ name: 'Balance', type: u128 }]);
  const bvUnlock = t.boundedVec(UnlockChunk, '#unlock');
  const optBvUnlock = t.option(bvUnlock);
  const optU128 = t.option(u128);
  const stash = (n = 'stash') => [n, AccountId32, 'T::AccountId'];
  const stakingCall = t.variant('staking::Call', ['pallet_staking', 'pallet', 'pallet', 'Call'], [
    ['bond', 0, [['value', cU128, 'BalanceOf<T>'], ['payee', RewardDestination, 'RewardDestination<T::AccountId>']]],
    ['bond_extra', 1, [['max_additional', cU128, 'BalanceOf<T>']]], ['unbond', 2, [['value', cU128, 'BalanceOf<T>']]],
    ['withdraw_unbonded', 3, [['num_slashing_spans', u32, 'u32']]], ['validate', 4, [['prefs', ValidatorPrefs, 'ValidatorPrefs']]],
    ['nominate', 5, [['targets', t.seq(MultiAddress), 'Vec<AccountIdLookupOf<T>>']]], ['chill', 6],
    ['set_payee', 7, [['payee', RewardDestination, 'RewardDestination<T::AccountId>']]], ['set_controller', 8],
    ['set_validator_count', 9, [['new', cU32, 'u32']]], ['increase_validator_count', 10, [['additional', cU32, 'u32']]],
    ['scale_validator_count', 11, [['factor', Percent, 'Percent']]], ['force_no_eras', 12], ['force_new_era', 13],
    ['set_invulnerables', 14, [['invulnerables', t.seq(AccountId32), 'Vec<T::AccountId>']]],
    ['force_unstake', 15, [stash(), ['num_slashing_spans', u32, 'u32']]], ['force_new_era_always', 16],
    ['cancel_deferred_slash', 17, [['era', u32, 'EraIndex'], ['slash_indices', t.seq(u32), 'Vec<u32>']]],
    ['payout_stakers', 18, [stash('validator_stash'), ['era', u32, 'EraIndex']]], ['rebond', 19, [['value', cU128, 'BalanceOf<T>']]],
    ['reap_stash', 20, [stash(), ['num_slashing_spans', u32, 'u32']]], ['kick', 21, [['who', t.seq(MultiAddress), 'Vec<AccountIdLookupOf<T>>']]],
    ['set_staking_configs', 22, [['min_nominator_bond', configOp(u128, 'T'), 'ConfigOp<BalanceOf<T>>'],
      ['min_validator_bond', configOp(u128, 'T'), 'ConfigOp<BalanceOf<T>>'], ['max_nominator_count', configOp(u32, 'T'), 'ConfigOp<u32>'],
      ['max_validator_count', configOp(u32, 'T'), 'ConfigOp<u32>'], ['chill_threshold', configOp(Percent, 'T'), 'ConfigOp<Percent>'],
      ['min_commission', configOp(Perbill, 'T'), 'ConfigOp<Perbill>'], ['max_staked_rewards', configOp(Percent, 'T'), 'ConfigOp<Percent>']]],
    ['chill_other', 23, [stash()]], ['force_apply_min_commission', 24, [stash('validator_stash')]],
    ['set_min_commission', 25, [['new', Perbill, 'Perbill']]],
    ['payout_stakers_by_page', 26, [stash('validator_stash'), ['era', u32, 'EraIndex'], ['page', u32, 'Page']]],
    ['update_payee', 27, [stash('controller')]],
    ['deprecate_controller_batch', 28, [['controllers', t.boundedVec(AccountId32, '#controllers'), 'BoundedVec<T::AccountId, T::MaxControllersInDeprecationBatch>']]],
    ['restore_ledger', 29, [stash(), ['maybe_controller', optAccount, 'Option<T::AccountId>'], ['maybe_total', optU128, 'Option<BalanceOf<T>>'],
      ['maybe_unlocking', optBvUnlock, 'Option<BoundedVec<UnlockChunk<BalanceOf<T>>, T::MaxUnlockingChunks>>']]],
    ['migrate_currency', 30, [stash()]], ['manual_slash', 33, [stash('validator_stash'), ['era', u32, 'EraIndex'], ['slash_fraction', Perbill, 'Perbill']]]]);
  const VestingInfo = t.composite('VestingInfo', ['pallet_vesting', 'vesting_info', 'VestingInfo'], [['locked', u128, 'Balance'],
    ['per_block', u128, 'Balance'], ['starting_block', u32, 'BlockNumber']], [{ name: 'Balance', type: u128 }, { name: 'BlockNumber', type: u32 }]);
  const vestingCall = t.variant('vesting::Call', ['pallet_vesting', 'pallet', 'Call'], [
    ['vest', 0], ['vest_other', 1, [dest('target')]], ['vested_transfer', 2, [dest('target'), ['schedule', VestingInfo, 'VestingInfo<BalanceOf<T>, BlockNumberFor<T>>']]],
    ['force_vested_transfer', 3, [dest('source'), dest('target'), ['schedule', VestingInfo, 'VestingInfo<BalanceOf<T>, BlockNumberFor<T>>']]],
    ['merge_schedules', 4, [['schedule1_index', u32, 'u32'], ['schedule2_index', u32, 'u32']]],
    ['force_remove_vesting_schedule', 5, [dest('target'), ['schedule_index', u32, 'u32']]]]);
  const aiCall = t.variant('ai::Call', ['pallet_ai_predictions', 'pallet', 'Call'],
    aiCalls({ u8, u16, u32, u64, u128, bool, bytes, AccountId32, optAccount, aiDomain, aiPredOutcome, aiSettleOutcome, aiDispute, aiSide, aiOnboarding }, variant, legacy));
  t.variant('RuntimeCall', ['nuv_runtime', 'RuntimeCall'], [
    ['System', 0, [[null, systemCall, 'self::sp_api_hidden_includes_construct_runtime::hidden_include::dispatch::CallableCallFor<System, Runtime>']]],
    ['Timestamp', 1, [[null, timestampCall, 'CallableCallFor<Timestamp, Runtime>']]],
    ['Balances', 2, [[null, balancesCall, 'CallableCallFor<Balances, Runtime>']]],
    ['Sudo', 4, [[null, sudoCall, 'CallableCallFor<Sudo, Runtime>']]],
    ['Session', 5, [[null, sessionCall, 'CallableCallFor<Session, Runtime>']]],
    ['Babe', 7, [[null, babeCall, 'CallableCallFor<Babe, Runtime>']]],
    ['Grandpa', 8, [[null, grandpaCall, 'CallableCallFor<Grandpa, Runtime>']]],
    ['Staking', 10, [[null, stakingCall, 'CallableCallFor<Staking, Runtime>']]],
    ['Vesting', 11, [[null, vestingCall, 'CallableCallFor<Vesting, Runtime>']]],
    ['AiPredictions', 12, [[null, aiCall, 'CallableCallFor<AiPredictions, Runtime>']]]]);
  const RuntimeCall = 'RuntimeCall';

  // errors
  const errEnum = (key, path, names) => t.plainEnum(key, path, names);
  const systemError = errEnum('system::Error', ['frame_system', 'pallet', 'Error'], ['InvalidSpecName', 'SpecVersionNeedsToIncrease',
    'FailedToExtractRuntimeVersion', 'NonDefaultComposite', 'NonZeroRefCount', 'CallFiltered', 'MultiBlockMigrationsOngoing',
    'NothingAuthorized', 'Unauthorized']);
  const balancesError = errEnum('balances::Error', ['pallet_balances', 'pallet', 'Error'], ['VestingBalance', 'LiquidityRestrictions',
    'InsufficientBalance', 'ExistentialDeposit', 'Expendability', 'ExistingVestingSchedule', 'DeadAccount', 'TooManyReserves',
    'TooManyHolds', 'TooManyFreezes', 'IssuanceDeactivated', 'DeltaZero']);
  const sudoError = errEnum('sudo::Error', ['pallet_sudo', 'pallet', 'Error'], ['RequireSudo']);
  const sessionError = errEnum('session::Error', ['pallet_session', 'pallet', 'Error'], ['InvalidProof', 'NoAssociatedValidatorId',
    'DuplicatedKey', 'NoKeys', 'NoAccount']);
  const babeError = errEnum('babe::Error', ['pallet_babe', 'pallet', 'Error'], ['InvalidEquivocationProof', 'InvalidKeyOwnershipProof',
    'DuplicateOffenceReport', 'InvalidConfiguration']);
  const grandpaError = errEnum('grandpa::Error', ['pallet_grandpa', 'pallet', 'Error'], ['PauseFailed', 'ResumeFailed', 'ChangePending',
    'TooSoon', 'InvalidKeyOwnershipProof', 'InvalidEquivocationProof', 'DuplicateOffenceReport']);
  const stakingError = errEnum('staking::Error', ['pallet_staking', 'pallet', 'pallet', 'Error'], STAKING_ERRORS);
  const vestingError = errEnum('vesting::Error', ['pallet_vesting', 'pallet', 'Error'], ['NotVesting', 'AtMaxVestingSchedules',
    'AmountLow', 'ScheduleIndexOutOfBounds', 'InvalidScheduleParams']);
  const aiError = errEnum('ai::Error', ['pallet_ai_predictions', 'pallet', 'Error'], AI_ERRORS);

  // further storage value types
  const LastRuntimeUpgradeInfo = t.composite('LastRuntimeUpgradeInfo', ['frame_system', 'LastRuntimeUpgradeInfo'],
    [['spec_version', cU32, 'codec::Compact<u32>'], ['spec_name', P('str'), 'Cow<\'static, str>']]);
  const DigestItem = t.variant('DigestItem', ['sp_runtime', 'generic', 'digest', 'DigestItem'], [
    ['PreRuntime', 6, [[null, t.array(4, u8), 'ConsensusEngineId'], [null, bytes, 'Vec<u8>']]],
    ['Consensus', 4, [[null, t.array(4, u8), 'ConsensusEngineId'], [null, bytes, 'Vec<u8>']]],
    ['Seal', 5, [[null, t.array(4, u8), 'ConsensusEngineId'], [null, bytes, 'Vec<u8>']]],
    ['Other', 0, [[null, bytes, 'Vec<u8>']]], ['RuntimeEnvironmentUpdated', 8]]);
  const Digest = t.composite('Digest', ['sp_runtime', 'generic', 'digest', 'Digest'], [['logs', t.seq(DigestItem), 'Vec<DigestItem>']]);
  const BalanceLock = t.composite('BalanceLock', ['pallet_balances', 'types', 'BalanceLock'], [['id', t.array(8, u8), 'LockIdentifier'],
    ['amount', u128, 'Balance'], ['reasons', t.plainEnum('Reasons', ['pallet_balances', 'types', 'Reasons'], ['Fee', 'Misc', 'All']), 'Reasons']],
  [{ name: 'Balance', type: u128 }]);
  const ReserveData = t.composite('ReserveData', ['pallet_balances', 'types', 'ReserveData'], [['id', t.array(8, u8), 'ReserveIdentifier'], ['amount', u128, 'Balance']]);
  const FixedU128 = t.composite('FixedU128', ['sp_arithmetic', 'fixed_point', 'FixedU128'], [[null, u128, 'u128']]);
  const TxReleases = t.plainEnum('transaction_payment::Releases', ['pallet_transaction_payment', 'Releases'], ['V1Ancient', 'V2']);
  const StakingLedger = t.composite('StakingLedger', ['pallet_staking', 'StakingLedger'], [['stash', AccountId32, 'T::AccountId'],
    ['total', cU128, 'BalanceOf<T>'], ['active', cU128, 'BalanceOf<T>'],
    ['unlocking', bvUnlock, 'BoundedVec<UnlockChunk<BalanceOf<T>>, T::MaxUnlockingChunks>'],
    ['legacy_claimed_rewards', t.boundedVec(u32, '#eras'), 'BoundedVec<EraIndex, T::HistoryDepth>']], [{ name: 'T', type: null }]);
  const Nominations = t.composite('Nominations', ['pallet_staking', 'Nominations'], [['targets', t.boundedVec(AccountId32, '#targets'),
    'BoundedVec<T::AccountId, MaxNominationsOf<T>>'], ['submitted_in', u32, 'EraIndex'], ['suppressed', bool, 'bool']], [{ name: 'T', type: null }]);
  const ActiveEraInfo = t.composite('ActiveEraInfo', ['pallet_staking', 'ActiveEraInfo'], [['index', u32, 'EraIndex'], ['start', t.option(u64), 'Option<u64>']]);
  const StoredState = t.variant('StoredState', ['pallet_grandpa', 'StoredState'], [['Live', 0],
    ['PendingPause', 1, [['scheduled_at', u32, 'N'], ['delay', u32, 'N']]], ['Paused', 2],
    ['PendingResume', 3, [['scheduled_at', u32, 'N'], ['delay', u32, 'N']]]], [{ name: 'N', type: u32 }]);
  const VestingReleases = t.plainEnum('vesting::Releases', ['pallet_vesting', 'Releases'], ['V0', 'V1']);
  const KeyTypeId = t.composite('KeyTypeId', ['sp_core', 'crypto', 'KeyTypeId'], [[null, t.array(4, u8), '[u8; 4]']]);
  const BabeEpochConfiguration = t.composite('BabeEpochConfiguration', ['sp_consensus_babe', 'BabeEpochConfiguration'],
    [['c', t.tuple(u64, u64), '(u64, u64)'], ['allowed_slots', AllowedSlots, 'AllowedSlots']]);
  const Slot = t.composite('Slot', ['sp_consensus_slots', 'Slot'], [[null, u64, 'u64']]);

  // the remaining record types of the runtime's storage and constants
  const optWeight = t.option(Weight);
  const WeightsPerClass = t.composite('WeightsPerClass', ['frame_system', 'limits', 'WeightsPerClass'], [['base_extrinsic', Weight, 'Weight'],
    ['max_extrinsic', optWeight, 'Option<Weight>'], ['max_total', optWeight, 'Option<Weight>'], ['reserved', optWeight, 'Option<Weight>']]);
  const BlockWeights = t.composite('BlockWeights', ['frame_system', 'limits', 'BlockWeights'], [['base_block', Weight, 'Weight'],
    ['max_block', Weight, 'Weight'], ['per_class', t.composite('PerDispatchClass<WeightsPerClass>', ['frame_support', 'dispatch', 'PerDispatchClass'],
      [['normal', WeightsPerClass, 'T'], ['operational', WeightsPerClass, 'T'], ['mandatory', WeightsPerClass, 'T']], [{ name: 'T', type: WeightsPerClass }]),
    'PerDispatchClass<WeightsPerClass>']]);
  const BlockLength = t.composite('BlockLength', ['frame_system', 'limits', 'BlockLength'], [['max', t.composite('PerDispatchClass<u32>',
    ['frame_support', 'dispatch', 'PerDispatchClass'], [['normal', u32, 'T'], ['operational', u32, 'T'], ['mandatory', u32, 'T']],
    [{ name: 'T', type: u32 }]), 'PerDispatchClass<u32>']]);
  const RuntimeDbWeight = t.composite('RuntimeDbWeight', ['sp_weights', 'RuntimeDbWeight'], [['read', u64, 'u64'], ['write', u64, 'u64']]);
  const CodeUpgradeAuthorization = t.composite('CodeUpgradeAuthorization', ['frame_system', 'CodeUpgradeAuthorization'],
    [['code_hash', H256, 'T::Hash'], ['check_version', bool, 'bool']], [{ name: 'T', type: null }]);
  const StakingHoldReason = t.plainEnum('staking::HoldReason', ['pallet_staking', 'pallet', 'pallet', 'HoldReason'], ['Staking']);
  const RuntimeHoldReason = t.variant('RuntimeHoldReason', ['nuv_runtime', 'RuntimeHoldReason'], [['Staking', 10, [[null, StakingHoldReason, 'pallet_staking::HoldReason']]]]);
  const RuntimeFreezeReason = t.variant('RuntimeFreezeReason', ['nuv_runtime', 'RuntimeFreezeReason'], []);
  const idAmount = (reason, key) => t.composite(`IdAmount<${key}>`, ['frame_support', 'traits', 'tokens', 'misc', 'IdAmount'],
    [['id', reason, 'Id'], ['amount', u128, 'Balance']], [{ name: 'Id', type: reason }, { name: 'Balance', type: u128 }]);
  const holds = t.boundedVec(idAmount(RuntimeHoldReason, 'hold'), '#holds');
  const freezes = t.boundedVec(idAmount(RuntimeFreezeReason, 'freeze'), '#freezes');
  const IndividualExposure = t.composite('IndividualExposure', ['sp_staking', 'IndividualExposure'], [['who', AccountId32, 'AccountId'], ['value', cU128, 'Balance']]);
  const Exposure = t.composite('Exposure', ['sp_staking', 'Exposure'], [['total', cU128, 'Balance'], ['own', cU128, 'Balance'],
    ['others', t.seq(IndividualExposure), 'Vec<IndividualExposure<AccountId, Balance>>']]);
  const PagedExposureMetadata = t.composite('PagedExposureMetadata', ['sp_staking', 'PagedExposureMetadata'], [['total', cU128, 'Balance'],
    ['own', cU128, 'Balance'], ['nominator_count', u32, 'u32'], ['page_count', u32, 'Page']]);
  const ExposurePage = t.composite('ExposurePage', ['sp_staking', 'ExposurePage'], [['page_total', cU128, 'Balance'],
    ['others', t.seq(IndividualExposure), 'Vec<IndividualExposure<AccountId, Balance>>']]);
  const accountPoints = t.tuple(AccountId32, u32);
  const EraRewardPoints = t.composite('EraRewardPoints', ['pallet_staking', 'EraRewardPoints'], [['total', u32, 'RewardPoint'],
    ['individual', t.composite('BTreeMap<AccountId32, u32>', ['BTreeMap'], [[null, t.seq(accountPoints)]], [{ name: 'K', type: AccountId32 }, { name: 'V', type: u32 }]),
      'BTreeMap<AccountId, RewardPoint>']]);
  const accountBalance = t.tuple(AccountId32, u128);
  const UnappliedSlash = t.composite('UnappliedSlash', ['pallet_staking', 'UnappliedSlash'], [['validator', AccountId32, 'T::AccountId'],
    ['own', u128, 'BalanceOf<T>'], ['others', t.seq(accountBalance), 'Vec<(T::AccountId, BalanceOf<T>)>'],
    ['reporters', t.seq(AccountId32), 'Vec<T::AccountId>'], ['payout', u128, 'BalanceOf<T>']]);
  const SlashingSpans = t.composite('SlashingSpans', ['pallet_staking', 'slashing', 'SlashingSpans'], [['span_index', u32, 'SpanIndex'],
    ['last_start', u32, 'EraIndex'], ['last_nonzero_slash', u32, 'EraIndex'], ['prior', t.seq(u32), 'Vec<EraIndex>']]);
  const SpanRecord = t.composite('SpanRecord', ['pallet_staking', 'slashing', 'SpanRecord'], [['slashed', u128, 'Balance'], ['paid_out', u128, 'Balance']]);
  const StoredPendingChange = t.composite('StoredPendingChange', ['pallet_grandpa', 'StoredPendingChange'], [['scheduled_at', u32, 'N'],
    ['delay', u32, 'N'], ['next_authorities', t.weakBoundedVec(authorityPair, '#grandpa'), 'BoundedAuthorityList<Limit>'],
    ['forced', optU32, 'Option<N>']], [{ name: 'N', type: u32 }, { name: 'Limit', type: null }]);
  const skipped = t.boundedVec(t.tuple(u64, u32), '#skipped');
  const underConstruction = t.boundedVec(b32, '#randomness');

  const VrfSignature = t.composite('VrfSignature', ['sp_core', 'sr25519', 'vrf', 'VrfSignature'], [['pre_output', b32, 'VrfPreOutput'], ['proof', b64, 'VrfProof']]);
  const PreDigest = t.variant('PreDigest', ['sp_consensus_babe', 'digests', 'PreDigest'], [
    ['Primary', 1, [[null, t.composite('PrimaryPreDigest', ['sp_consensus_babe', 'digests', 'PrimaryPreDigest'], [['authority_index', u32, 'super::AuthorityIndex'],
      ['slot', Slot, 'Slot'], ['vrf_signature', VrfSignature, 'VrfSignature']]), 'PrimaryPreDigest']]],
    ['SecondaryPlain', 2, [[null, t.composite('SecondaryPlainPreDigest', ['sp_consensus_babe', 'digests', 'SecondaryPlainPreDigest'],
      [['authority_index', u32, 'super::AuthorityIndex'], ['slot', Slot, 'Slot']]), 'SecondaryPlainPreDigest']]],
    ['SecondaryVRF', 3, [[null, t.composite('SecondaryVRFPreDigest', ['sp_consensus_babe', 'digests', 'SecondaryVRFPreDigest'],
      [['authority_index', u32, 'super::AuthorityIndex'], ['slot', Slot, 'Slot'], ['vrf_signature', VrfSignature, 'VrfSignature']]), 'SecondaryVRFPreDigest']]]]);
  const babeInitialized = t.option(t.option(PreDigest));
  const optB32 = t.option(b32);

  const extensions = [
    ['CheckNonZeroSender', t.composite('CheckNonZeroSender', ['frame_system', 'extensions', 'check_non_zero_sender', 'CheckNonZeroSender'], []), unit],
    ['CheckSpecVersion', t.composite('CheckSpecVersion', ['frame_system', 'extensions', 'check_spec_version', 'CheckSpecVersion'], []), u32],
    ['CheckTxVersion', t.composite('CheckTxVersion', ['frame_system', 'extensions', 'check_tx_version', 'CheckTxVersion'], []), u32],
    ['CheckGenesis', t.composite('CheckGenesis', ['frame_system', 'extensions', 'check_genesis', 'CheckGenesis'], []), H256],
    ['CheckMortality', t.composite('CheckMortality', ['frame_system', 'extensions', 'check_mortality', 'CheckMortality'], [[null, Era, 'Era']]), H256],
    ['CheckNonce', t.composite('CheckNonce', ['frame_system', 'extensions', 'check_nonce', 'CheckNonce'], [[null, cU32, 'T::Nonce']]), unit],
    ['CheckWeight', t.composite('CheckWeight', ['frame_system', 'extensions', 'check_weight', 'CheckWeight'], []), unit],
    ['ChargeTransactionPayment', t.composite('ChargeTransactionPayment', ['pallet_transaction_payment', 'ChargeTransactionPayment'],
      [[null, cU128, 'BalanceOf<T>']]), unit]
  ];
  const extraTuple = t.tuple(...extensions.map((e) => e[1]));
  const UncheckedExtrinsic = t.composite('UncheckedExtrinsic', ['sp_runtime', 'generic', 'unchecked_extrinsic', 'UncheckedExtrinsic'],
    [[null, bytes]], [{ name: 'Address', type: MultiAddress }, { name: 'Call', type: RuntimeCall },
      { name: 'Signature', type: MultiSignature }, { name: 'Extra', type: extraTuple }]);
  const Runtime = t.composite('Runtime', ['nuv_runtime', 'Runtime'], []);

  // pallets: storage as [name, modifier, shape, value, {key, hashers}, fallbackHex]
  const D = 'Default'; const O = 'Optional';
  const zeros = (n) => '0x' + '00'.repeat(n);
  const aiStorage = [
    ['NextModelId', D, u64, null, zeros(8)], ['NextPredictionId', D, u64, null, zeros(8)],
    ['Models', O, aiModel, [u64]], ['Predictions', O, aiPrediction, [u64]],
    ['ModelStatsById', O, aiModelStats, [u64]], ['ModelGovernanceById', O, aiGovernance, [u64]],
    ['ModelOnboardingConfig', D, aiOnboarding, null, '0x010101000120000000'],
    ['ModelIdsByOwner', D, idsByOwner, [AccountId32], '0x00'], ['PredictionIdsByModel', D, idsByModel, [u64], '0x00'],
    ['ActivePredictionCountByModel', D, u32, [u64], zeros(4)], ['AuthorizedValidators', D, bool, [AccountId32], '0x00'],
    ['NextPredictionTokenId', D, u64, null, zeros(8)], ['PredictionTokens', O, aiToken, [u64]],
    ['PredictionTokenByPrediction', O, u64, [u64]], ['PredictionTokenApprovals', O, AccountId32, [u64]],
    ['TokenizationConfig', D, aiTokenization, null, zeros(2)], ['StakingConfig', D, aiStakingSettings, null, zeros(17)],
    ['PredictionTokenStakes', O, aiTokenStake, [u64, AccountId32], null, u64Account],
    ['PredictionTokenTotalStake', D, u128, [u64], zeros(16)], ['PredictionTokenStakeLocked', D, bool, [u64], '0x00'],
    ['SettlementConfig', D, aiSettlementSettings, null, zeros(21)], ['PredictionTokenSettlements', O, aiSettlement, [u64]],
    ['NextDisputeId', D, u64, null, zeros(8)], ['PredictionTokenDisputes', O, aiDisputeRec, [u64]],
    ['SettlementEconomicsConfig', D, aiSettleEconomics, null, zeros(3)],
    ['PredictionTokenSettlementClaims', O, aiSettleClaim, [u64, AccountId32], null, u64Account],
    ['PredictionMarketEconomicsConfig', D, aiMarketEconomics, null, '0x0001000000' + '01'],
    ['PredictionTokenSideStakes', O, aiSideStake, [u64, AccountId32], null, u64Account],
    ['PredictionTokenSideTotals', D, u128, [u64, aiSide], zeros(16), u64Side],
    ['PredictionTokenSidePayoutClaims', O, aiPayoutClaim, [u64, AccountId32], null, u64Account],
    ['PredictionTokenMarketLocked', D, bool, [u64], '0x00'],
    ['PredictionTokenMarketAccounting', D, aiAccounting, [u64], zeros(80)]
  ].filter(([name]) => !(legacy && (name === 'ModelOnboardingConfig' || name === 'ModelGovernanceById' || name === 'ModelIdsByOwner')));
  if (variant === 'spec9-drift') {
    // the dispute counter becomes a map: a storage signature change the gate must catch
    const i = aiStorage.findIndex((e) => e[0] === 'NextDisputeId');
    aiStorage[i] = ['NextDisputeId', D, u64, [u64], zeros(8)];
  }
  const B2 = 'Blake2_128Concat'; const T64 = 'Twox64Concat';
  const pallets = [
    {
      name: 'System',
      index: 0,
      storage: [['Account', D, AccountInfo, [AccountId32], '0x' + '00'.repeat(64) + '00'.repeat(15) + '80'],
        ['ExtrinsicCount', O, u32], ['InherentsApplied', D, bool, null, '0x00'],
        ['BlockWeight', D, PerDispatchClassWeight, null, '0x000000000000'], ['AllExtrinsicsLen', O, u32],
        ['BlockHash', D, H256, [u32], zeros(32), null, [T64]], ['ExtrinsicData', D, bytes, [u32], '0x00', null, [T64]],
        ['Number', D, u32, null, zeros(4)], ['ParentHash', D, H256, null, zeros(32)], ['Digest', D, Digest, null, '0x00'],
        ['Events', D, eventRecords, null, '0x00'], ['EventCount', D, u32, null, zeros(4)],
        ['EventTopics', D, t.seq(t.tuple(u32, u32)), [H256], '0x00'], ['LastRuntimeUpgrade', O, LastRuntimeUpgradeInfo],
        ['UpgradedToU32RefCount', D, bool, null, '0x00'], ['UpgradedToTripleRefCount', D, bool, null, '0x00'],
        ['ExecutionPhase', O, Phase], ['AuthorizedUpgrade', O, CodeUpgradeAuthorization]],
      calls: systemCall,
      events: systemEvent,
      constants: [['BlockWeights', BlockWeights, blockWeightsValue()], ['BlockLength', BlockLength, u8aConcat(le(5242880, 32), le(5242880, 32), le(5242880, 32))],
        ['BlockHashCount', u32, le(2400, 32)], ['DbWeight', RuntimeDbWeight, u8aConcat(le(25000000, 64), le(100000000, 64))],
        ['SS58Prefix', u16, le(42, 16)]],
      errors: systemError
    },
    {
      name: 'Timestamp', index: 1, storage: [['Now', D, u64, null, zeros(8)], ['DidUpdate', D, bool, null, '0x00']],
      calls: timestampCall, constants: [['MinimumPeriod', u64, le(3000, 64)]]
    },
    {
      name: 'Balances',
      index: 2,
      storage: [['TotalIssuance', D, u128, null, zeros(16)], ['InactiveIssuance', D, u128, null, zeros(16)],
        ['Locks', D, t.weakBoundedVec(BalanceLock, '#locks'), [AccountId32], '0x00'],
        ['Reserves', D, t.boundedVec(ReserveData, '#reserves'), [AccountId32], '0x00'],
        ['Holds', D, holds, [AccountId32], '0x00'], ['Freezes', D, freezes, [AccountId32], '0x00']],
      calls: balancesCall,
      events: balancesEvent,
      constants: [['ExistentialDeposit', u128, le(10n ** 14n, 128)], ['MaxLocks', u32, le(50, 32)],
        ['MaxReserves', u32, le(50, 32)], ['MaxFreezes', u32, le(8, 32)]],
      errors: balancesError
    },
    {
      name: 'TransactionPayment',
      index: 3,
      storage: [['NextFeeMultiplier', D, FixedU128, null, u8aToHex(le(10n ** 18n, 128))], ['StorageVersion', D, TxReleases, null, '0x00']],
      events: txPaymentEvent,
      constants: [['OperationalFeeMultiplier', u8, le(5, 8)]]
    },
    { name: 'Sudo', index: 4, storage: [['Key', O, AccountId32]], calls: sudoCall, events: sudoEvent, errors: sudoError },
    {
      name: 'Session',
      index: 5,
      storage: [['Validators', D, t.seq(AccountId32), null, '0x00'], ['CurrentIndex', D, u32, null, zeros(4)],
        ['QueuedChanged', D, bool, null, '0x00'], ['QueuedKeys', D, t.seq(t.tuple(AccountId32, SessionKeys)), null, '0x00'],
        ['DisabledValidators', D, t.seq(t.tuple(u32, Perbill)), null, '0x00'],
        ['NextKeys', O, SessionKeys, [AccountId32], null, null, [T64]],
        ['KeyOwner', O, AccountId32, [t.tuple(KeyTypeId, bytes)], null, null, [T64]]],
      calls: sessionCall,
      events: sessionEvent,
      errors: sessionError
    },
    {
      name: 'Historical',
      index: 6,
      storage: [['HistoricalSessions', O, t.tuple(H256, u32), [u32], null, null, [T64]], ['StoredRange', O, t.tuple(u32, u32)]],
      events: historicalEvent
    },
    {
      name: 'Babe',
      index: 7,
      storage: [['EpochIndex', D, u64, null, zeros(8)], ['Authorities', D, t.weakBoundedVec(t.tuple(BabePublic, u64), '#babe'), null, '0x00'],
        ['GenesisSlot', D, Slot, null, zeros(8)], ['CurrentSlot', D, Slot, null, zeros(8)], ['Randomness', D, b32, null, zeros(32)],
        ['UnderConstruction', D, underConstruction, [u32], '0x00', null, [T64]],
        ['Initialized', O, babeInitialized], ['AuthorVrfRandomness', D, optB32, null, '0x00'],
        ['EpochStart', D, t.tuple(u32, u32), null, zeros(8)], ['Lateness', D, u32, null, zeros(4)],
        ['EpochConfig', O, BabeEpochConfiguration], ['NextEpochConfig', O, BabeEpochConfiguration],
        ['SkippedEpochs', D, skipped, null, '0x00']],
      calls: babeCall,
      constants: [['EpochDuration', u64, le(600, 64)], ['ExpectedBlockTime', u64, le(6000, 64)]],
      errors: babeError
    },
    {
      name: 'Grandpa',
      index: 8,
      storage: [['State', D, StoredState, null, '0x00'], ['CurrentSetId', D, u64, null, zeros(8)],
        ['PendingChange', O, StoredPendingChange], ['NextForced', O, u32], ['Stalled', O, t.tuple(u32, u32)],
        ['Authorities', D, t.weakBoundedVec(authorityPair, '#grandpa'), null, '0x00'],
        ['SetIdSession', O, u32, [u64], null, null, [T64]]],
      calls: grandpaCall,
      events: grandpaEvent,
      errors: grandpaError
    },
    {
      name: 'Staking',
      index: 10,
      storage: [['ValidatorCount', D, u32, null, zeros(4)], ['MinimumValidatorCount', D, u32, null, zeros(4)],
        ['Invulnerables', D, t.seq(AccountId32), null, '0x00'], ['Bonded', O, AccountId32, [AccountId32], null, null, [T64]],
        ['MinNominatorBond', D, u128, null, zeros(16)], ['MinValidatorBond', D, u128, null, zeros(16)],
        ['MinCommission', D, Perbill, null, zeros(4)], ['Ledger', O, StakingLedger, [AccountId32]],
        ['Payee', O, RewardDestination, [AccountId32], null, null, [T64]],
        ['Validators', D, ValidatorPrefs, [AccountId32], '0x0000', null, [T64]], ['CounterForValidators', D, u32, null, zeros(4)],
        ['Nominators', O, Nominations, [AccountId32], null, null, [T64]], ['CounterForNominators', D, u32, null, zeros(4)],
        ['CurrentEra', O, u32], ['ActiveEra', O, ActiveEraInfo], ['ErasStartSessionIndex', O, u32, [u32], null, null, [T64]],
        ['ErasStakers', D, Exposure, [u32, AccountId32], '0x000000', t.tuple(u32, AccountId32), [T64, T64]],
        ['ErasStakersOverview', O, PagedExposureMetadata, [u32, AccountId32], null, t.tuple(u32, AccountId32), [T64, T64]],
        ['ErasStakersPaged', O, ExposurePage, [u32, AccountId32, u32], null, t.tuple(u32, AccountId32, u32), [T64, T64, T64]],
        ['ErasValidatorPrefs', D, ValidatorPrefs, [u32, AccountId32], '0x0000', t.tuple(u32, AccountId32), [T64, T64]],
        ['ErasValidatorReward', O, u128, [u32], null, null, [T64]],
        ['ErasRewardPoints', D, EraRewardPoints, [u32], '0x0000000000', null, [T64]],
        ['ErasTotalStake', D, u128, [u32], zeros(16), null, [T64]], ['ForceEra', D, Forcing, null, '0x00'],
        ['UnappliedSlashes', D, t.seq(UnappliedSlash), [u32], '0x00', null, [T64]],
        ['ValidatorSlashInEra', O, t.tuple(Perbill, u128), [u32, AccountId32], null, t.tuple(u32, AccountId32), [T64, T64]],
        ['SlashingSpans', O, SlashingSpans, [AccountId32], null, null, [T64]],
        ['SpanSlash', D, SpanRecord, [t.tuple(AccountId32, u32)], zeros(32), null, [T64]]],
      calls: stakingCall,
      events: stakingEvent,
      constants: [['SessionsPerEra', u32, le(6, 32)], ['BondingDuration', u32, le(28, 32)],
        ['HistoryDepth', u32, le(84, 32)], ['MaxUnlockingChunks', u32, le(32, 32)]],
      errors: stakingError
    },
    {
      name: 'Vesting',
      index: 11,
      storage: [['Vesting', O, t.boundedVec(VestingInfo, '#vesting'), [AccountId32]], ['StorageVersion', D, VestingReleases, null, '0x00']],
      calls: vestingCall,
      events: vestingEvent,
      constants: [['MinVestedTransfer', u128, le(10n ** 18n, 128)]],
      errors: vestingError
    },
    {
      name: 'AiPredictions',
      index: 12,
      storage: aiStorage.map(([name, mod, value, keys, fallback, keyType]) =>
        [name, mod, value, keys, fallback, keyType, keys ? keys.map(() => B2) : undefined]),
      calls: aiCall,
      events: aiEvent,
      constants: [['MaxMetadataLength', u32, le(256, 32)], ['MaxPredictionsPerModel', u32, le(1024, 32)]],
      errors: aiError
    }
  ];

  if (!legacy && pinned) for (const [key, id] of Object.entries(SPEC9_PINS)) t.pin(key, id);

  const { types, id } = t.finish();
  const mapEntry = ([name, modifier, value, keys, fallback, keyType, hashers]) => {
    let type;
    if (!keys) type = { Plain: id(value) };
    else {
      const key = keyType || (keys.length === 1 ? keys[0] : null);
      if (!key) throw new Error(`storage ${name}: composite key needs a tuple type`);
      type = { Map: { hashers: hashers || keys.map(() => B2), key: id(key), value: id(value) } };
    }
    return { name, modifier, type, fallback: fallback || '0x00', docs: [] };
  };
  const metaJson = {
    lookup: { types },
    pallets: pallets.map((p) => ({
      name: p.name,
      storage: p.storage ? { prefix: p.name, items: p.storage.map(mapEntry) } : null,
      calls: p.calls ? { type: id(p.calls) } : null,
      events: p.events ? { type: id(p.events) } : null,
      constants: (p.constants || []).map(([name, type, value]) => ({ name, type: id(type), value: u8aToHex(value), docs: [] })),
      errors: p.errors ? { type: id(p.errors) } : null,
      index: p.index
    })),
    extrinsic: {
      type: id(UncheckedExtrinsic),
      version: 4,
      signedExtensions: extensions.map(([identifier, type, add]) => ({ identifier, type: id(type), additionalSigned: id(add) }))
    },
    type: id(Runtime)
  };
  if (variant === 'spec9-docs') metaJson.pallets[metaJson.pallets.length - 1].constants[0].docs = ['Longest metadata URI, in bytes.'];

  return {
    variant,
    metaJson,
    typeIds: {
      AccountInfo: id(AccountInfo),
      Phase: id(Phase),
      Weight: id(Weight),
      H256: id(H256),
      eventRecords: id(eventRecords),
      events: Object.fromEntries(pallets.filter((p) => p.events).map((p) => [p.name, id(p.events)])),
      calls: Object.fromEntries(pallets.filter((p) => p.calls).map((p) => [p.name, id(p.calls)])),
      DispatchError: id(DispatchError),
      StakingLedger: id(StakingLedger),
      Nominations: id(Nominations),
      RewardDestination: id(RewardDestination),
      ValidatorPrefs: id(ValidatorPrefs),
      sessionValidators: id(t.seq(AccountId32)),
      ActiveEraInfo: id(ActiveEraInfo),
      u32: id(u32),
      u64: id(u64),
      u128: id(u128),
      bool: id(bool),
      AccountId32: id(AccountId32),
      ai: {
        AiModel: id(aiModel),
        Prediction: id(aiPrediction),
        ModelStats: id(aiModelStats),
        ModelGovernance: id(aiGovernance),
        ModelOnboardingSettings: id(aiOnboarding),
        idsByOwner: id(idsByOwner),
        idsByModel: id(idsByModel),
        PredictionToken: id(aiToken),
        TokenizationSettings: id(aiTokenization),
        StakingSettings: id(aiStakingSettings),
        SettlementSettings: id(aiSettlementSettings),
        PredictionTokenSettlement: id(aiSettlement),
        SettlementEconomicsSettings: id(aiSettleEconomics),
        PredictionMarketEconomicsSettings: id(aiMarketEconomics),
        PredictionSideStake: id(aiSideStake),
        PredictionSidePayoutClaim: id(aiPayoutClaim),
        PredictionMarketAccounting: id(aiAccounting)
      }
    }
  };
}

function blockWeightsValue () {
  const w = (ref, proof) => u8aConcat(compactToU8a(ref), compactToU8a(proof));
  const some = (x) => u8aConcat(new Uint8Array([1]), x);
  const none = new Uint8Array([0]);
  const perClass = (max, reserved) => u8aConcat(w(125000000n, 0n), some(max), some(max), reserved ? some(reserved) : none);
  return u8aConcat(w(5000000000n, 0n), w(2000000000000n, 18446744073709551615n),
    perClass(w(1500000000000n, 13835058055282163711n)), perClass(w(2000000000000n, 18446744073709551615n), w(500000000000n, 4611686018427387904n)),
    u8aConcat(w(125000000n, 0n), none, none, none));
}

function typedNames (accountName, balanceName) {
  return ([name, index, fields = []]) => [name, index, fields.map(([n, ty]) => {
    if (ty === 'AccountId32') return [n, ty, accountName];
    if (ty === 'u128') return [n, ty, balanceName];
    if (ty === 'BalanceStatus') return [n, ty, 'Status'];
    return [n, ty, null];
  })];
}

const STAKING_ERRORS = ['NotController', 'NotStash', 'AlreadyBonded', 'AlreadyPaired', 'EmptyTargets', 'DuplicateIndex',
  'InvalidSlashRecord', 'InsufficientBond', 'NoMoreChunks', 'NoUnlockChunk', 'FundedTarget', 'InvalidEraToReward',
  'InvalidNumberOfNominations', 'NotSortedAndUnique', 'AlreadyClaimed', 'InvalidPage', 'IncorrectHistoryDepth',
  'IncorrectSlashingSpans', 'BadState', 'TooManyTargets', 'BadTarget', 'CannotChillOther', 'TooManyNominators',
  'TooManyValidators', 'CommissionTooLow', 'BoundNotMet', 'ControllerDeprecated', 'CannotRestoreLedger',
  'RewardDestinationRestricted', 'NotEnoughFunds', 'VirtualStakerNotAllowed', 'CannotReapStash', 'AlreadyMigrated',
  'EraNotStarted', 'Restricted'];
export const stakingErrorIndex = Object.fromEntries(STAKING_ERRORS.map((n, i) => [n, i]));

function aiEvents (ty) {
  const { u16, u32, u64, u128, bool, AccountId32: acc, optAccount, aiDomain, aiPredOutcome, aiSettleOutcome, aiDispute, aiSide, aiOnboarding } = ty;
  const f = (name, type, typeName) => [name, type, typeName];
  const id = (n) => f(n, u64, n === 'model_id' ? 'ModelId' : n === 'prediction_id' ? 'PredictionId' : n === 'dispute_id' ? 'DisputeId' : 'PredictionTokenId');
  const a = (n) => f(n, acc, 'T::AccountId');
  const bal = (n) => f(n, u128, 'BalanceOf<T>');
  const b = (n) => f(n, bool, 'bool');
  return [
    ['ModelRegistered', 0, [id('model_id'), a('owner')]], ['ModelUpdated', 1, [id('model_id'), a('owner')]],
    ['ModelApproved', 2, [id('model_id')]], ['ModelSuspended', 3, [id('model_id')]], ['ModelRejected', 4, [id('model_id')]],
    ['ModelSubmitterUpdated', 5, [id('model_id'), f('submitter', optAccount, 'Option<T::AccountId>')]],
    ['ModelOnboardingConfigUpdated', 6, [f('config', aiOnboarding, 'ModelOnboardingSettings')]],
    ['PredictionOpened', 7, [id('prediction_id'), id('model_id')]],
    ['PredictionSubmitted', 8, [id('prediction_id'), id('model_id'), a('submitter'), f('domain', aiDomain, 'PredictionDomain')]],
    ['PredictionValidated', 9, [id('prediction_id'), id('model_id'), a('validator'), f('outcome', aiPredOutcome, 'PredictionOutcome')]],
    ['PredictionClosed', 10, [id('prediction_id')]],
    ['TokenizationConfigUpdated', 11, [b('tokenization_enabled'), b('transfers_enabled')]],
    ['PredictionTokenized', 12, [id('prediction_id'), id('token_id'), a('owner')]],
    ['PredictionTokenTransferred', 13, [id('token_id'), a('from'), a('to')]],
    ['PredictionTokenTransferApproved', 14, [id('token_id'), a('owner'), a('approved')]],
    ['PredictionTokenApprovalRevoked', 15, [id('token_id'), a('owner')]],
    ['PredictionTokenFrozen', 16, [id('token_id')]], ['PredictionTokenUnfrozen', 17, [id('token_id')]],
    ['PredictionTokenBurned', 18, [id('token_id')]], ['PredictionTokenMetadataUpdated', 19, [id('token_id'), a('owner')]],
    ['StakingConfigUpdated', 20, [b('staking_enabled'), bal('min_stake')]],
    ['PredictionTokenStakeAdded', 21, [id('token_id'), a('staker'), bal('amount'), bal('total_stake')]],
    ['PredictionTokenStakeRemoved', 22, [id('token_id'), a('staker'), bal('amount'), bal('remaining_stake')]],
    ['PredictionTokenStakeLocked', 23, [id('token_id')]], ['PredictionTokenStakeReleased', 24, [id('token_id')]],
    ['SettlementConfigUpdated', 25, [b('settlement_enabled'), f('dispute_window_blocks', u32, 'BlockNumberFor<T>'), bal('min_dispute_bond')]],
    ['PredictionOutcomeProposed', 26, [id('token_id'), f('proposed_outcome', aiSettleOutcome, 'SettlementOutcome'),
      f('proposed_by', optAccount, 'Option<T::AccountId>'), f('dispute_until', u32, 'BlockNumberFor<T>')]],
    ['PredictionOutcomeDisputed', 27, [id('token_id'), id('dispute_id'), a('disputed_by'), f('reason', aiDispute, 'DisputeReason'), bal('bond')]],
    ['PredictionOutcomeFinalized', 28, [id('token_id'), f('final_outcome', aiSettleOutcome, 'SettlementOutcome'), f('finalized_by', optAccount, 'Option<T::AccountId>')]],
    ['PredictionSettlementCancelled', 29, [id('token_id')]],
    ['ValidatorAuthorized', 30, [a('account')]], ['ValidatorRemoved', 31, [a('account')]],
    ['SettlementEconomicsConfigUpdated', 32, [b('economics_enabled'), b('slash_incorrect'), b('slash_fraudulent')]],
    ['PredictionTokenSettlementClaimed', 33, [id('token_id'), a('staker'), bal('refunded'), bal('slashed')]],
    ['PredictionDisputeBondResolved', 34, [id('dispute_id'), id('token_id'), a('disputed_by'), b('accepted'), bal('bond')]],
    ['PredictionMarketEconomicsConfigUpdated', 35, [b('market_enabled'), b('allow_unstake_before_settlement')]],
    ['PredictionOutcomeSideStaked', 36, [id('token_id'), a('staker'), f('side', aiSide, 'PredictionOutcomeSide'), bal('amount'), bal('total_for_side')]],
    ['PredictionOutcomeSideUnstaked', 37, [id('token_id'), a('staker'), f('side', aiSide, 'PredictionOutcomeSide'), bal('amount'), bal('remaining_stake')]],
    ['PredictionTokenMarketLocked', 38, [id('token_id')]],
    ['PredictionMarketPayoutClaimed', 39, [id('token_id'), a('staker'), f('side', aiSide, 'PredictionOutcomeSide'), bal('stake_returned'), bal('reward_paid'), bal('slashed')]],
    ['PredictionMarketFeeConfigUpdated', 40, [b('fees_enabled'), f('fee_bps', u16, 'u16'), b('treasury_enabled')]],
    ['PredictionMarketAccountingUpdated', 41, [id('token_id'), bal('fees_collected'), bal('remainders_collected'), bal('total_paid'), bal('total_refunded'), bal('total_slashed')]]
  ];
}

function aiCalls (ty, variant, legacy) {
  const { u8, u16, u32, u64, u128, bool, bytes, AccountId32: acc, optAccount, aiDomain, aiPredOutcome, aiSettleOutcome, aiDispute, aiSide, aiOnboarding } = ty;
  const f = (name, type, typeName) => [name, type, typeName];
  const mid = f('model_id', u64, 'ModelId'); const pid = f('prediction_id', u64, 'PredictionId');
  const tid = f('token_id', u64, 'PredictionTokenId');
  const v = (n) => f(n, bytes, 'Vec<u8>');
  const b = (n) => f(n, bool, 'bool');
  const bal = (n) => f(n, u128, 'BalanceOf<T>');
  const a = (n) => f(n, acc, 'T::AccountId');
  const calls = [
    ['register_model', 0, [v('model_hash'), v('metadata_uri')]], ['update_model', 1, [mid, v('model_hash'), v('metadata_uri')]],
    ['submit_prediction', 2, [mid, f('domain', aiDomain, 'PredictionDomain'), v('category_code'), v('prediction_hash'), v('metadata_uri'),
      f('confidence', u8, 'u8'), f('expires_at', u32, 'BlockNumberFor<T>')]],
    ['validate_prediction', 3, [pid, f('outcome', aiPredOutcome, 'PredictionOutcome')]], ['close_prediction', 4, [pid]],
    ['authorize_validator', 5, [a('account')]], ['remove_validator', 6, [a('account')]],
    ['set_tokenization_config', 7, [b('tokenization_enabled'), b('transfers_enabled')]],
    ['tokenize_prediction', 8, [pid, v('metadata_uri'), b('transferable')]],
    ['approve_prediction_token_transfer', 9, [tid, a('approved')]], ['revoke_prediction_token_approval', 10, [tid]],
    ['transfer_prediction_token', 11, [tid, a('to')]], ['freeze_prediction_token', 12, [tid]], ['unfreeze_prediction_token', 13, [tid]],
    ['burn_prediction_token', 14, [tid]], ['update_prediction_token_metadata', 15, [tid, v('metadata_uri')]],
    ['set_staking_config', 16, [b('staking_enabled'), bal('min_stake')]], ['stake_on_prediction_token', 17, [tid, bal('amount')]],
    ['unstake_prediction_token', 18, [tid, bal('amount')]], ['lock_prediction_token_stake', 19, [tid]],
    ['release_prediction_token_stake', 20, [tid]],
    ['set_settlement_config', 21, [b('settlement_enabled'), f('dispute_window_blocks', u32, 'BlockNumberFor<T>'), bal('min_dispute_bond')]],
    ['propose_prediction_outcome', 22, [tid, f('proposed_outcome', aiSettleOutcome, 'SettlementOutcome'), v('evidence_uri')]],
    ['dispute_prediction_outcome', 23, [tid, f('reason', aiDispute, 'DisputeReason'), v('evidence_uri'), bal('bond')]],
    ['admin_finalize_prediction_outcome', 24, [tid, f('final_outcome', aiSettleOutcome, 'SettlementOutcome'), v('evidence_uri')]],
    ['finalize_prediction_outcome_after_dispute_window', 25, [tid]], ['cancel_prediction_settlement', 26, [tid, v('evidence_uri')]],
    ['set_settlement_economics_config', 27, [b('economics_enabled'), b('slash_incorrect'), b('slash_fraudulent')]],
    ['claim_prediction_token_settlement', 28, [tid]],
    ['resolve_prediction_dispute_bond', 29, [f('dispute_id', u64, 'DisputeId'), b('accepted')]],
    ['set_market_economics_config', 30, [b('market_enabled'), b('allow_unstake_before_settlement')]],
    ['stake_on_prediction_outcome_side', 31, [tid, f('side', aiSide, 'PredictionOutcomeSide'), bal('amount')]],
    ['unstake_from_prediction_outcome_side', 32, [tid, f('side', aiSide, 'PredictionOutcomeSide'), bal('amount')]],
    ['claim_prediction_market_payout', 33, [tid]],
    ['set_market_fee_config', 34, [b('fees_enabled'), f('fee_bps', u16, 'u16'), b('treasury_enabled')]],
    ['set_model_onboarding_config', 35, [f('config', aiOnboarding, 'ModelOnboardingSettings')]],
    ['approve_model', 36, [mid]], ['suspend_model', 37, [mid]], ['reject_model', 38, [mid]],
    ['set_model_submitter', 39, [mid, f('submitter', optAccount, 'Option<T::AccountId>')]]
  ];
  if (variant === 'spec9-drift') calls[39][2][1] = f('new_submitter', optAccount, 'Option<T::AccountId>');
  return legacy ? calls.filter((c) => c[1] < 35) : calls;
}
