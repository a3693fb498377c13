// Without version resources the build embeds the product's table.
#include "app/U_About.h"

namespace ktrb {

const VersionSource& ProcessVersionSource()
{
    static const EmbeddedVersionSource source(ProductVersionTable(KTRB_PRODUCT_NAME, KTRB_PRODUCT_VERSION));
    return source;
}

}  // namespace ktrb
