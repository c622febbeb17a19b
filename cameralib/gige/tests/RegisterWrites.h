/*
 * Builds the sensor writes a test expects, one short function for each form of register access, so
 * that expected lists read like the log of the simulated camera. The stream operator lets a failed
 * comparison print such a write in the same notation.
 */
#pragma once

#include <ostream>
#include <vector>

#include <outside/gige/SimulatedCamera.h>

namespace gigetest {

using SensorWrite = outside::gige::SimulatedCamera::SensorWrite;
using Form = SensorWrite::Form;

inline SensorWrite r8(uint16_t reg, uint16_t value)
{
    return {Form::Register8, reg, value};
}
inline SensorWrite r16(uint16_t reg, uint16_t value)
{
    return {Form::Register16, reg, value};
}
inline SensorWrite single16(uint16_t reg, uint16_t value)
{
    return {Form::Single16, reg, value};
}
inline SensorWrite a16(uint16_t reg, uint16_t value)
{
    return {Form::Address16, reg, value};
}

}  // namespace gigetest

namespace outside::gige {

inline std::ostream& operator<<(std::ostream& out, const SimulatedCamera::SensorWrite& write)
{
    // The form's number is the index here, so the names must follow the order of Form's
    // enumerators.
    static const char* const forms[] = {"r8", "r16", "single16", "a16"};
    return out << forms[static_cast<int>(write.form)] << "(0x" << std::hex << write.reg << ", 0x" << write.value
               << std::dec << ")";
}

}  // namespace outside::gige
