#pragma once
// Registers the program's resources for one test and puts back whatever
// was registered before, so tests do not depend on each other's order.

#include "platform/resources/resources.h"
#include "res/resourcetables.h"

#include <gtest/gtest.h>

class RegisteredResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pPrevious = AfxGetResourceTables();
        AfxSetResourceTables(&ZelviResources());
    }
    void TearDown() override { AfxSetResourceTables(m_pPrevious); }

private:
    const ResourceTables* m_pPrevious = nullptr;
};
