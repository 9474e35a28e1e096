-- Entry script of the demo content: the shell runs this file, then Main().
function Main()
  print("Main: the demo scripts are running")
end
