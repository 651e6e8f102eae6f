// Boost.Beast's and Boost.Asio's own implementation, compiled once for every file of holweb
// (they are built with BOOST_BEAST_SEPARATE_COMPILATION and BOOST_ASIO_SEPARATE_COMPILATION).
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
