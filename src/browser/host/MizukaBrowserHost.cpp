// mizuka-browser-host: the program the browser starts for the Mizuka extension.
int main() {
    return 0;
}
