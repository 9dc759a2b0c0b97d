// The program of yarvo_check_links_alone (cmake/YarvoBoundaries.cmake): it only has to link.
// Every object of the library under test is linked in whole, so each of its references must be
// met by the library itself or by what it links.
int main()
{
    return 0;
}
