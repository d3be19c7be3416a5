#include "platform/rest/people.h"

namespace brisvane::rest::people {

std::vector<Name> Person::names() const {
    return objectValues<Name>("names");
}

std::vector<Organization> Person::organizations() const {
    return objectValues<Organization>("organizations");
}

std::vector<UserDefined> Person::userDefined() const {
    return objectValues<UserDefined>("userDefined");
}

}  // namespace brisvane::rest::people
