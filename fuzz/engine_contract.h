/*
 * engine_contract.h
 *
 * What every call of an engine entry point must satisfy, whatever its
 * input: the return code, the failure messages and when each may appear,
 * the out-parameters left alone on failure, and on success rows that form
 * a walk through the input edges in open directions.
 */
#ifndef FUZZ_ENGINE_CONTRACT_H
#define FUZZ_ENGINE_CONTRACT_H

#include <string>
#include <vector>

#include "engine_input.h"

/* One call as the harness saw it. */
struct EngineCall
{
    int32_t returned = 0;
    const char *message = nullptr;
    bool pathUntouched = false; /* *path and *path_count kept the caller's values */
    bool messageUntouched = false;
    bool interruptReported = false; /* the installed check answered true */
    int32_t count = 0;              /* *path_count on success */
    std::vector<path_element> rows; /* the result rows on success */
};

/* Empty when the call keeps the contract, else what it broke. */
std::string contractViolation(const EngineRequest &request, const EngineCall &call);

/* The call's outcome in readable form. */
std::string describeCall(const EngineCall &call);

#endif /* FUZZ_ENGINE_CONTRACT_H */
