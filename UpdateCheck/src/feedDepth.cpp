#include <expat.h>

#include <climits>
#include <memory>

#include "updateCheckInternal.h"

namespace vantor_update {
namespace {

struct DepthCount {
    XML_Parser parser;
    int limit;
    int depth = 0;
    bool tooDeep = false;
};

void XMLCALL OnStart(void* user, const XML_Char*, const XML_Char**) {
    DepthCount* count = static_cast<DepthCount*>(user);
    if (++count->depth > count->limit) {
        count->tooDeep = true;
        XML_StopParser(count->parser, XML_FALSE);
    }
}

void XMLCALL OnEnd(void* user, const XML_Char*) {
    --static_cast<DepthCount*>(user)->depth;
}

}  // namespace

bool NestsDeeperThan(const std::string& document, int limit) {
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                        XML_ParserFree);
    if (!parser || document.size() > static_cast<size_t>(INT_MAX))
        return true;
    DepthCount count{parser.get(), limit};
    XML_SetUserData(parser.get(), &count);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    // A document that is not well-formed stops the count where it breaks; the
    // tree's parser then refuses it with its own words.
    XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE);
    return count.tooDeep;
}

}  // namespace vantor_update
