/*
 * Hands on the deployment settings and plan definition texts built into the program, taking each
 * from a function of the generated header and passing it on unchanged.
 */
#include "deploy/stored_texts.hpp"

#include "stored_texts_generated.hpp"

namespace qivra {

DeploymentSettings CompiledInSettings() {
    DeploymentSettings s;
    // Kept in stored form, since nothing here deciphers it.
    s.configUrlStored = generated::ConfigUrlStored();
    s.resultsHost = generated::ResultsHost();
    s.legacyDomain = generated::LegacyDomain();
    s.downloadPage = generated::DownloadPage();
    s.contactLines = generated::ContactLines();
    return s;
}

std::string FreePlanDefinitionsStored() { return generated::FreePlanDefinitionsStored(); }
std::string NamedPlanDefinitionsStored() { return generated::NamedPlanDefinitionsStored(); }

}  // namespace qivra
