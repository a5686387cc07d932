 NOP                                                                                                                                                                                                                                                          
 NOP                                                                                                                                                                                                                                                           RET
 END
