/*
 * Loads an encoder module by plain file name, has it create an encoder, and ends encoders through
 * their own function table. A failure is told by the result code, with modulePath filled in every
 * case.
 */
#include "EncoderModule.h"

#include <platform/Module.h>

#include "LibraryPaths.h"

namespace vantri {

EncoderCreation createEncoder(const std::string& fileName)
{
    EncoderCreation creation;
    creation.modulePath = joinPath(libraryFolder(), fileName);
    if (!isPlainFileName(fileName)) {
        creation.error = "not a plain file name";
        return creation;
    }
    platform::Module module;
    if (!module.load(creation.modulePath)) {
        creation.error = module.errorText();
        return creation;
    }
    auto create = module.function<CreateEncoderFunction>("CreateEncoder");
    // The error text is taken before release, while the module object still holds the module.
    creation.error = module.errorText();
    module.release();  // the encoder's code must stay for the life of its objects
    if (!create) {
        creation.result = EncoderLoad::EntryMissing;
        return creation;
    }
    creation.encoder = create();
    creation.result = creation.encoder ? EncoderLoad::Created : EncoderLoad::NoEncoder;
    return creation;
}

void finishEncoder(AviEncoder* encoder)
{
    if (!encoder)
        return;
    // Finishing comes first, because the encoder no longer exists after destroy.
    encoder->ops->finish(encoder);
    encoder->ops->destroy(encoder, 1);
}

void destroyEncoder(AviEncoder* encoder)
{
    if (encoder)
        encoder->ops->destroy(encoder, 1);
}

int32_t encoderQualityCode(int quality)
{
    return quality == 0 ? kEncoderQualityBest : quality == 1 ? kEncoderQualityGood : kEncoderQualityLow;
}

}  // namespace vantri
