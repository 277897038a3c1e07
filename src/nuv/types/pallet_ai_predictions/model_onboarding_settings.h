#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// The pallet's model and prediction admission rules.
struct ModelOnboardingSettings {
    bool modelRegistrationEnabled;
    bool predictionSubmissionEnabled;
    bool marketCreationEnabled;
    bool publicModelRegistrationEnabled;
    bool requireModelApproval;
    std::uint32_t maxActivePredictionsPerModel;
    NUV_RECORD(ModelOnboardingSettings,
               NUV_FIELD(modelRegistrationEnabled, scale::BoolCodec),
               NUV_FIELD(predictionSubmissionEnabled, scale::BoolCodec),
               NUV_FIELD(marketCreationEnabled, scale::BoolCodec),
               NUV_FIELD(publicModelRegistrationEnabled, scale::BoolCodec),
               NUV_FIELD(requireModelApproval, scale::BoolCodec),
               NUV_FIELD(maxActivePredictionsPerModel, scale::U32Codec));

    // What the chain holds while the value was never written: registration, prediction
    // submission and market creation on, public registration off, approval required,
    // at most 32 active predictions per model.
    static ModelOnboardingSettings defaultValue();
};
using ModelOnboardingSettingsCodec = support::RecordCodec<ModelOnboardingSettings>;

}  // namespace nuv::types::pallet_ai_predictions
