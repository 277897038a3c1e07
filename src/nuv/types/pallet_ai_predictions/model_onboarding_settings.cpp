/*
 * Emits the definitions for the settings record and supplies the value to use when storage holds
 * none.
 */
#include "nuv/types/pallet_ai_predictions/model_onboarding_settings.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_ai_predictions::ModelOnboardingSettings);

namespace nuv::types::pallet_ai_predictions {

ModelOnboardingSettings ModelOnboardingSettings::defaultValue() {
    // Designated initializers must follow the member order of the struct, so reordering the header
    // means reordering these too.
    return ModelOnboardingSettings{
        .modelRegistrationEnabled = true,
        .predictionSubmissionEnabled = true,
        .marketCreationEnabled = true,
        .publicModelRegistrationEnabled = false,
        .requireModelApproval = true,
        .maxActivePredictionsPerModel = 32
    };
}

}  // namespace nuv::types::pallet_ai_predictions
