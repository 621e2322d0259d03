#pragma once

#include "media/reader/reader.h"

namespace Media {

//! The reader of a clip that has no container: its initialisation always
//! fails, so the caller learns of the failure where it learns of any other.
class NullReader : public Reader
{
public:
    explicit NullReader(const OpenSpec &spec);
    ~NullReader() override;

    bool initialize() override;

private:
    OpenSpec m_spec;
};

} // namespace Media
