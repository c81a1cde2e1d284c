/*
 * Finds a stored failure's text by rethrowing it and letting the handlers sort it by type.
 */
#include "platform/graphics/ErrorText.h"

#include <new>

#include "pixels/Failure.h"

namespace greylab {

std::string failureMessage(const std::exception_ptr& failure) {
    try {
        // `failure` must not be null here.
        std::rethrow_exception(failure);
    } catch (const Failure& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base, whose handler would return what() instead.
        return "Out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

}  // namespace greylab
