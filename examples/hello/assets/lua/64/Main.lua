-- The first script the shell runs; then it calls Main().
function Main()
  print("Hello: Main ran")
end
