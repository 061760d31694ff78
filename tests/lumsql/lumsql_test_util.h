#pragma once
// Small helpers shared by the session library's tests.

#include <initializer_list>
#include <string>

#include "lumsql/luminstance.h"
#include "lumsql/lumparamset.h"
#include "toolkit/exceptions.h"

inline LumParamSet Params(std::initializer_list<const char*> items)
{
    LumParamSet params;
    for (const char* item : items)
        params.AddItem(item);
    return params;
}

// The log groups of the dictionary in one line, to see at a glance whether
// a refused statement left them as they were.
inline std::string GroupsText(LumInstance& instance)
{
    std::string text;
    for (const LumInstance::LogGroup& group : instance.LogGroups()) {
        text += std::to_string(group.number) + ":" + std::to_string(group.sizeKb) + "[";
        for (size_t i = 0; i < group.members.size(); ++i)
            text += (i ? "," : "") + group.members[i];
        text += "] ";
    }
    return text;
}

// The description of the dispatch exception action raises, or "" when it
// raises none.
template <class Action> std::string DescriptionOf(Action&& action)
{
    try {
        action();
    } catch (const COleDispatchException& failure) {
        return failure.m_strDescription.str();
    }
    return {};
}
