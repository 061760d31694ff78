#pragma once
// A tar stream as a list of members, to read a real run's tape and write it
// again with members changed, added or left out, as a hostile or broken
// writer would.

#include <archive_entry.h>

#include <string>
#include <vector>

struct Member {
    std::string name;
    unsigned int type = AE_IFREG;
    std::string data = {};
    std::string hardlink = {}; // the member it is a hard link to
    std::string symlink = {};  // where it points
};

std::vector<Member> ReadMembers(const std::string& tape);
void WriteMembers(const std::string& tape, const std::vector<Member>& members);
// The members with one put in before the manifest (the last member).
std::vector<Member> WithBeforeManifest(std::vector<Member> members, Member added);
