/*
 * Gives a class a static CRuntimeClass record linked to its base class's record, which is what
 * type tests walk and what creation by class goes through. A class puts a DECLARE macro in its
 * body and the matching IMPLEMENT macro in one source file; RUNTIME_CLASS then names its record.
 * Records are filled from constants and addresses, so they are ready before the constructor of a
 * global object runs.
 */
#pragma once
// Run-time class information: class names, dynamic creation by the document
// template, and checked downcasts.

#include "platform/core/windefs.h"

class CObject;

struct CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema; // 0xFFFF: no versioned serialization
    // Null for classes set up with IMPLEMENT_DYNAMIC; CreateObject then returns null.
    CObject* (*m_pfnCreateObject)();
    // Null in CObject's record, which ends the walk in IsDerivedFrom.
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject
{
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const;

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
};

// RUNTIME_CLASS(CChildFrame) becomes &CChildFrame::classCChildFrame.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// Leaves the class body in public access, so members after it need their own specifier.
#define DECLARE_DYNAMIC(class_name)                                                                \
public:                                                                                            \
    static const CRuntimeClass class##class_name;                                                  \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                              \
    DECLARE_DYNAMIC(class_name)                                                                    \
    static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, pfn)                                  \
    const CRuntimeClass class_name::class##class_name = {                                          \
        #class_name, int(sizeof(class_name)), 0xFFFF, pfn, RUNTIME_CLASS(base_class_name)};        \
    const CRuntimeClass* class_name::GetRuntimeClass() const                                       \
    {                                                                                              \
        return RUNTIME_CLASS(class_name);                                                          \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                             \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, nullptr)

// CreateObject is a member, so it can call a protected constructor such as CZelviDoc's; the caller
// gets an object made with new.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                           \
    CObject* class_name::CreateObject()                                                            \
    {                                                                                              \
        return new class_name;                                                                     \
    }                                                                                              \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, class_name::CreateObject)

// The object as T when it is of T's run-time class or one derived from it.
CObject* AfxDynamicDownCast(const CRuntimeClass* cls, CObject* object);
// Gives null for a null object or an unrelated class, so test the result before use.
#define DYNAMIC_DOWNCAST(class_name, object)                                                       \
    static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), object))
